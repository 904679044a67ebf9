#!/usr/bin/env bash
# Builds and runs every benchmark (Release build in build-bench/).
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench
for b in build-bench/bench/bench_*; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
