#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs them for longer.
#
#   bash scripts/fuzz.sh [SECONDS [NAME...]]   run each (or the named) fuzzer
#                                               SECONDS (default 600) each
#   bash scripts/fuzz.sh --build-only           only build
#
# KELD_FUZZ_JOBS (default 1, at most 4) runs that many worker processes per
# fuzzer. The growing corpus is kept in build-fuzz/corpus/NAME (started from
# the seeds in fuzz/corpus/NAME); a crashing input lands in
# build-fuzz/findings/NAME/ and ends the run with a failure.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The preset fuzz: clang, and the stream buffer of a DOS build (FE00h),
# since the file sizes the fuzzers choose lie around it, so that files of
# tens of kilobytes already cross every buffer boundary.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4
[ "${1:-}" = "--build-only" ] && exit 0

seconds=${1:-600}
[ $# -gt 0 ] && shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in build-fuzz/fuzz/fuzz_*; do names+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
jobs=${KELD_FUZZ_JOBS:-1}
[ "$jobs" -gt 4 ] && jobs=4

for name in "${names[@]}"; do
  corpus=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  log=build-fuzz/fuzz-$name.log
  echo "== $name: ${seconds}s, $jobs worker(s); log in $log"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-fork="$jobs")
  set +e
  "build-fuzz/fuzz/fuzz_$name" "${parallel[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "fuzz/corpus/$name" >"$log" 2>&1
  status=$?
  set -e
  grep -E "stat::number_of_executed_units|DONE|^#[0-9]+:|INFO: exiting" "$log" | tail -2 || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$log" >&2
    echo "fuzzer $name found a problem (status $status): see $findings/" >&2
    exit 1
  fi
done
