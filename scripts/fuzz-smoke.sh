#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each a few seconds
# (default 5) over its seeds in fuzz/corpus/. Used by CI; scripts/fuzz.sh
# runs them longer. Each input of the whole-program fuzzer runs twice here,
# which shows that no state survives from one run to the next.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-5}
bash scripts/fuzz.sh --build-only
for f in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$f" | sed 's/^fuzz_//')
  work=$(mktemp -d)
  log=$work/log
  # New inputs go to a scratch directory; the seeds stay as they are.
  set +e
  KELD_FUZZ_REPEAT=1 "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    "$work" "fuzz/corpus/$name" >"$log" 2>&1
  status=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz $name: ${runs:-?} runs in ${seconds}s, status $status"
  if [ "$status" -ne 0 ]; then
    tail -40 "$log" >&2
    rm -rf "$work"
    exit 1
  fi
  rm -rf "$work"
done
