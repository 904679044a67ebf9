#!/usr/bin/env bash
# Sets up, builds and runs every test. --sanitize builds and runs them under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DKELD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
# KELD_JOBS limits the parallel jobs (default: the cores, at most 8).
jobs=${KELD_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
status=0
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 300 || status=$?
bash scripts/skip-reasons.sh "$dir"
exit "$status"
