#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine: with --run only what
# building and running keldinst needs; with --dos that and what building
# INSTALL.COM and running it in DOSBox needs (scripts/run-dos.sh); with
# --dos-headless that and the virtual X display DOSBox runs in where there
# is no display; with --web what building and serving the web page needs
# (scripts/run-web.sh); without any of them also what the tests, the
# sanitizers, the fuzzers and the format check need (the set CI installs),
# the web page's browser test among them, with Debian's Chromium where it
# can be installed.
set -eu
# Building and running keldinst.
packages=(cmake ninja-build g++ libncurses-dev)
# The tests, sanitizers, fuzzers and the format check, besides.
test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
  clang-format-14)
run_only=false
web=false
[ "${1:-}" = "--run" ] && run_only=true
# INSTALL.COM (nasm), Debian's DOSBox, and xdotool to type keys into it;
# without a display, xvfb-run and the xauth it needs. The web page:
# INSTALL.COM (nasm), node to serve it, its emulator (npm).
case ${1:-} in
  --dos) run_only=true; packages+=(nasm dosbox xdotool) ;;
  --dos-headless) run_only=true; packages+=(nasm dosbox xdotool xvfb xauth) ;;
  --web) run_only=true; web=true; packages+=(nasm) ;;
esac
packages+=(libiso9660-dev libcdio-dev pkg-config genisoimage)  # CD images and drives, the sample's image
test_packages+=(nasm)  # INSTALL.COM (its CD image with genisoimage, above)
node=()
command -v node >/dev/null && command -v npm >/dev/null || node=(nodejs npm)
test_packages+=("${node[@]}")  # the DOSBox scenarios, the web page
$web && packages+=("${node[@]}")
packages+=(libpng-dev console-data)  # screenshots: PNG output, the PC console fonts
test_packages+=(libvterm-dev)  # the front end's tests read what a terminal shows
test_packages+=(libfuse3-dev fuse3)  # a test file system whose reads come up short
test_packages+=(dpkg-dev file man-db lintian)  # the Debian package: cpack's dependencies, its manual pages read, Debian's rules
test_packages+=(unzip)  # the web page's test reads its zip with Info-ZIP's tools
$run_only || packages+=("${test_packages[@]}")

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=false
apt_install() {
  $updated || $sudo apt-get update -q
  updated=true
  $sudo apt-get install -y -q --no-install-recommends "$@"
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi

# The npm packages of a folder, from its lock file, unless its package is in.
npm_ci() {
  local dir=$1 package=$2
  [ -f "$dir/node_modules/$package/package.json" ] && return 0
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
}
top="$(dirname "$0")/.."
# The emulator the page runs INSTALL.COM in.
if $web || ! $run_only; then npm_ci "$top/web" emulators; fi
$run_only && exit 0
# The DOS emulator of the DOSBox scenarios.
npm_ci "$top/tests/dosbox" emulators
# The page's browser test: Chromium, driven by puppeteer-core. Where
# Chromium cannot be installed, the test says so and is skipped.
if ! installed chromium && ! apt_install chromium; then
  echo "setup.sh: Debian's chromium could not be installed: the web page's browser test will be skipped" >&2
fi
npm_ci "$top/tests/web" puppeteer-core
