#!/usr/bin/env bash
# Compiles every source of the system's folders as a freestanding 16-bit
# program (compile only): no C or C++ library, no exceptions, no RTTI.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
count=0
for f in screen/*.cpp window/*.cpp dialog/*.cpp input/*.cpp hooks/*.cpp installer/*.cpp platform/runtime/*.cpp; do
  [ -e "$f" ] || continue
  count=$((count + 1))
  if ! g++ -std=c++20 -m16 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -nostdinc++ \
      -Wall -Wextra -Werror -I. -c "$f" -o "$out/$(basename "$f").o"; then
    echo "freestanding build failed: $f" >&2
    status=1
  fi
done
echo "freestanding: $count sources checked"
exit $status
