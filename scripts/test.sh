#!/usr/bin/env bash
# Sets up, builds and runs every test, with warnings as errors (the presets
# of CMakePresets.json). The build and its type:
#   bash scripts/test.sh              g++, Release, in build/
#   bash scripts/test.sh --clang      clang++, Release, in build-clang/
#   bash scripts/test.sh --sanitize   g++, Debug, under AddressSanitizer and
#                                     UndefinedBehaviorSanitizer, in build-asan/
set -eu
cd "$(dirname "$0")/.."
case ${1:-} in
  "") preset=test dir=build ;;
  --clang) preset=clang dir=build-clang ;;
  --sanitize) preset=asan dir=build-asan ;;
  *)
    echo "usage: bash scripts/test.sh [--clang | --sanitize]" >&2
    exit 2
    ;;
esac
bash scripts/setup.sh
# KELD_JOBS limits the parallel jobs (default: the cores, at most 8).
jobs=${KELD_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
status=0
ctest --preset "$preset" -j "$jobs" || status=$?
bash scripts/skip-reasons.sh "$dir"
exit "$status"
