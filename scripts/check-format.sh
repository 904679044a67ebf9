#!/usr/bin/env bash
# Checks that every C++ source and header git tracks is formatted as
# .clang-format says (clang-format 14); prints what differs and fails then.
# The fuzz seeds and the build trees hold no sources of ours.
set -eu
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' ':!:fuzz/corpus/*' | xargs -0 clang-format-14 --dry-run -Werror
echo "format: every source as .clang-format says"
