#!/usr/bin/env bash
# Prints the reason of every test the last ctest run in build directory $1
# skipped, which ctest itself shows only as "(Skipped)".
set -eu
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; next }
  /: Skipped$/ { reason = ""; inside = 1; next }
  inside && /^\[  SKIPPED \]/ { print "skipped: " name ": " (reason == "" ? "(no reason given)" : reason); inside = 0; next }
  inside { reason = reason == "" ? $0 : reason " " $0 }
' "$log"
