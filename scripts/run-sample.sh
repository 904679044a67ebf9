#!/usr/bin/env bash
# Installs the sample CD of samples/cd in this terminal: sets up what running
# needs, builds keldinst, maps D to the sample CD and C to a fresh scratch
# folder in the build tree (the one of the previous run is removed), runs
# the installer and says where the files went. With --image, D is the
# sample CD made into an ISO 9660 image (build/sample/KELDCD.ISO) instead.
#
#   bash scripts/run-sample.sh [--image]
#
# KELD_JOBS limits the parallel build jobs (default: the cores).
set -eu
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [ "$1" != "--image" ]; }; then
  echo "usage: bash scripts/run-sample.sh [--image]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh --run
cmake --preset build >/dev/null
cmake --build --preset build -j "${KELD_JOBS:-$(nproc)}" --target keldinst keldattr >/dev/null
# git keeps no DOS attributes: mark the sample's hidden file again.
build/frontend/keldattr h samples/cd/KELDINST/DISC.ID 2>/dev/null ||
  echo "note: this file system keeps no DOS attributes; DISC.ID counts as a normal file"
rm -rf build/sample
mkdir -p build/sample
disk=$(mktemp -d "$PWD/build/sample/hd.XXXXXX")
cd_rom=samples/cd
if [ "${1:-}" = "--image" ]; then
  # The hidden file hidden on the image too.
  cd_rom=build/sample/KELDCD.ISO
  genisoimage -quiet -V KELDCD -hidden DISC.ID -o "$cd_rom" samples/cd
  echo "Drive D is the image $cd_rom"
fi
status=0
build/programs/keldinst --cdrom D="$cd_rom" --drive C="$disk" || status=$?
echo "keldinst exit status: $status"
if [ -d "$disk/KELD" ]; then
  echo "Drive C was $disk; the installed files are in $disk/KELD:"
  ls -l "$disk/KELD"
else
  echo "Drive C was $disk; nothing was installed."
fi
exit "$status"
