#!/usr/bin/env bash
# Makes the README's pictures again (docs/img/*.png): keldinst run
# unattended on the sample CD, a picture at the terms screen, at the
# desktop with the CD-ROM prompt, and of the progress window naming a file.
# The clock starts at a fixed time (--time), so that every run gives the
# same pictures and leaves the checkout as it was.
# With --web also the web page's picture (docs/img/web.png), in headless
# Chromium at the terms screen, which needs the tests' set-up (Chromium,
# puppeteer-core).
#
#   bash scripts/screenshots.sh [--web]
set -eu
web=false
[ "${1:-}" = "--web" ] && web=true
cd "$(dirname "$0")/.."
if $web; then bash scripts/setup.sh; else bash scripts/setup.sh --run; fi
cmake --preset build >/dev/null
cmake --build --preset build -j "${KELD_JOBS:-$(nproc)}" --target keldinst >/dev/null
keldinst=build/programs/keldinst
hd=$(mktemp -d "${TMPDIR:-/tmp}/keld-screenshots-XXXXXX")
trap 'rm -rf "$hd"' EXIT
mkdir -p docs/img
drives=(--time 09:30 --cdrom D=samples/cd --drive C="$hd")

# keldinst ARGS... with the exit status expected first: 3 where the keys
# run out at the screen wanted, 0 for the whole installation.
shot() {
  local want=$1 status=0
  shift
  "$keldinst" "$@" 2>/dev/null || status=$?
  if [ "$status" != "$want" ]; then
    echo "keldinst $* ended with status $status, not $want" >&2
    exit 1
  fi
}
shot 3 --keys "" "${drives[@]}" --screenshot docs/img/terms.png
shot 3 --keys y "${drives[@]}" --screenshot docs/img/desktop.png
shot 0 --keys y,Enter,Enter,Enter "${drives[@]}" --screenshot docs/img/progress.png \
  --when "LEVELS.PAK"
ls -l docs/img/terms.png docs/img/desktop.png docs/img/progress.png
if $web; then
  cmake --build build -j "${KELD_JOBS:-$(nproc)}" --target web_page dos_CALIB >/dev/null
  node tests/web/picture.js build docs/img/web.png
  ls -l docs/img/web.png
fi
