#!/usr/bin/env bash
# Builds the web page and serves it: installs what is missing (nasm,
# genisoimage, node and npm, the emulator's npm package in web/), builds
# INSTALL.COM, DIRLIST.COM and KELDCD.ISO and assembles the page in
# build/web/site (the target web_page), then serves that folder on
# 127.0.0.1 until Ctrl-C, with the address printed. Open it in a browser:
# the installer runs at once on the sample CD.
#
#   bash scripts/run-web.sh [PORT]
#
# PORT defaults to 8035.
set -eu
port=${1:-8035}
if ! [[ $port =~ ^[0-9]+$ ]]; then
  echo "usage: bash scripts/run-web.sh [PORT]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh --web
cmake -S . -B build -G Ninja >/dev/null
if ! cmake --build build -j "${KELD_JOBS:-$(nproc)}" --target web_page >build/web-build.log 2>&1; then
  tail -30 build/web-build.log >&2
  echo "run-web.sh: the web page did not build (build/web-build.log)" >&2
  exit 1
fi
exec node web/serve.js build/web/site "$port"
