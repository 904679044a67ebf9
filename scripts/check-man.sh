#!/usr/bin/env bash
# Holds the manual pages against the program: every option that keldinst
# --help lists has its entry in docs/man/keldinst.1, and both pages name
# the version keldinst --version gives.
#   bash scripts/check-man.sh KELDINST
set -eu
keldinst=$1
page=$(dirname "$0")/../docs/man/keldinst.1
status=0
count=0
for option in $("$keldinst" --help | grep -o -E -- '--[a-z][a-z-]*' | sort -u); do
  count=$((count + 1))
  # In the page's source a dash is written \-.
  grep -q -F -- "${option//-/\\-}" "$page" || {
    echo "docs/man/keldinst.1 does not describe $option (keldinst --help lists it)" >&2
    status=1
  }
done
version=$("$keldinst" --version)
for name in keldinst keldattr; do
  grep -q -F -- "\"$version\"" "$(dirname "$0")/../docs/man/$name.1" || {
    echo "docs/man/$name.1 does not name \"$version\" (keldinst --version gives it)" >&2
    status=1
  }
done
echo "manual page: $count options of keldinst --help checked"
exit $status
