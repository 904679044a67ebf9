#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine: with --run only what
# building and running keldinst needs; with --dos that and what building
# INSTALL.COM and running it in DOSBox needs (scripts/run-dos.sh); with
# --dos-headless that and the virtual X display DOSBox runs in where there
# is no display; without any also what the tests, the sanitizers, the
# fuzzers and the format check need (the set CI installs).
set -eu
# Building and running keldinst.
packages=(cmake ninja-build g++ libncurses-dev)
# The tests, sanitizers, fuzzers and the format check, besides.
test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
  clang-format-14)
run_only=false
[ "${1:-}" = "--run" ] && run_only=true
# INSTALL.COM (nasm), Debian's DOSBox, and xdotool to type keys into it;
# without a display, xvfb-run and the xauth it needs.
case ${1:-} in
  --dos) run_only=true; packages+=(nasm dosbox xdotool) ;;
  --dos-headless) run_only=true; packages+=(nasm dosbox xdotool xvfb xauth) ;;
esac
packages+=(libiso9660-dev pkg-config genisoimage)  # CD images as drives, the sample's image
test_packages+=(nasm)  # INSTALL.COM (its CD image with genisoimage, above)
command -v node >/dev/null && command -v npm >/dev/null || test_packages+=(nodejs npm)  # the DOSBox scenarios
packages+=(libpng-dev console-data)  # screenshots: PNG output, the PC console fonts
test_packages+=(libvterm-dev)  # the front end's tests read what a terminal shows
test_packages+=(libfuse3-dev fuse3)  # a test file system whose reads come up short
test_packages+=(dpkg-dev file man-db lintian)  # the Debian package: cpack's dependencies, its manual pages read, Debian's rules
$run_only || packages+=("${test_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
$run_only && exit 0
# The DOS emulator of the DOSBox scenarios, from the lock file.
dosbox="$(dirname "$0")/../tests/dosbox"
if [ ! -f "$dosbox/node_modules/emulators/package.json" ]; then
  (cd "$dosbox" && npm ci --no-audit --no-fund --loglevel=error)
fi
