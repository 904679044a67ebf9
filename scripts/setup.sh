#!/usr/bin/env bash
# Installs what the build, the tests and the terminal front end need on a
# Debian 12 machine (only what is missing).
set -eu
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
  libbenchmark-dev libncurses-dev tmux)
packages+=(libiso9660-dev pkg-config genisoimage)  # CD images as drives; images made by tests
packages+=(nasm genisoimage)  # INSTALL.COM and its CD image
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)  # the DOSBox scenarios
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
# The DOS emulator of the DOSBox scenarios, from the lock file.
dosbox="$(dirname "$0")/../tests/dosbox"
if [ ! -f "$dosbox/node_modules/emulators/package.json" ]; then
  (cd "$dosbox" && npm ci --no-audit --no-fund --loglevel=error)
fi
