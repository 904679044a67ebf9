#!/usr/bin/env bash
# Compiles every source of the system's folders (freestanding.txt, the list
# the build reads too) as a freestanding 16-bit program (compile only): no C
# or C++ library, no exceptions, no RTTI.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
count=0
while read -r dir; do
  case $dir in '' | '#'*) continue ;; esac
  if [ ! -d "$dir" ]; then
    echo "freestanding.txt names a folder that is not there: $dir" >&2
    status=1
    continue
  fi
  for f in "$dir"/*.cpp; do
    [ -e "$f" ] || continue
    count=$((count + 1))
    if ! g++ -std=c++20 -m16 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -nostdinc++ \
        -Wall -Wextra -Werror -I. -c "$f" -o "$out/$count.o"; then
      echo "freestanding build failed: $f" >&2
      status=1
    fi
  done
done < freestanding.txt
echo "freestanding: $count sources checked"
exit $status
