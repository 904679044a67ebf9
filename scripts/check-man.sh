#!/usr/bin/env bash
# Holds the manual pages against the programs, both ways, for keldinst and
# keldattr and their pages docs/man/NAME.1:
#   - every option that NAME --help lists has its entry in the page's
#     OPTIONS, and every entry there is an option that --help lists;
#   - the exit statuses of the page's EXIT STATUS are the ones that the
#     paragraph "Exit status: ..." of --help gives, no more and no fewer;
#   - both pages name the version that --version gives.
#   bash scripts/check-man.sh KELDINST KELDATTR
set -eu
if [ $# -ne 2 ]; then
  echo "usage: bash scripts/check-man.sh KELDINST KELDATTR" >&2
  exit 2
fi
pages=$(dirname "$0")/../docs/man
status=0

# The options a text names, one a line: --name.
options_in() { grep -o -E -- '--[a-z][a-z-]*' | sort -u; }
# The tag lines of the entries (the line after each .TP) of section $2 of
# page $1, one a line, with the page's \- written as -.
entry_tags() {
  awk -v section="$2" '
    /^\.SH / { inside = ($0 == ".SH " section) || ($0 == ".SH \"" section "\""); next }
    inside && /^\.TP/ { tag = 1; next }
    inside && tag { print; tag = 0 }
  ' "$1" | sed 's/\\-/-/g'
}
# The exit statuses of --help's paragraph "Exit status: ...": 0, 128+n ...
help_statuses() {
  awk '/^Exit status:/ { inside = 1 } inside && /^$/ { exit } inside' | sed 's/^Exit status://' |
    grep -o -E '\b[0-9]+(\+n)?\b' | sort -u
}
# The exit statuses of the page's EXIT STATUS, as written there without
# the font macro and spaces: ".BI 128+ n" is 128+n.
page_statuses() {
  entry_tags "$1" "EXIT STATUS" | sed -E 's/^\.[A-Z]+ +//; s/[" ]//g' | sort -u
}
# Lines of list $1 that list $2 lacks.
missing_from() { comm -23 <(printf '%s\n' "$1" | sed '/^$/d') <(printf '%s\n' "$2" | sed '/^$/d'); }

counts=""
for name in keldinst keldattr; do
  [ $name = keldinst ] && program=$1 || program=$2
  page=$pages/$name.1
  help=$("$program" --help)
  from_help=$(options_in <<<"$help")
  from_page=$(entry_tags "$page" OPTIONS | options_in)
  for option in $(missing_from "$from_help" "$from_page"); do
    echo "docs/man/$name.1 has no entry for $option under OPTIONS ($name --help lists it)" >&2
    status=1
  done
  for option in $(missing_from "$from_page" "$from_help"); do
    echo "$name --help does not list $option (docs/man/$name.1 describes it under OPTIONS)" >&2
    status=1
  done
  help_codes=$(help_statuses <<<"$help")
  page_codes=$(page_statuses "$page")
  if [ -z "$help_codes" ]; then
    echo "$name --help gives no exit statuses (no paragraph \"Exit status: ...\")" >&2
    status=1
  fi
  for code in $(missing_from "$page_codes" "$help_codes"); do
    echo "$name --help does not give exit status $code (docs/man/$name.1 does)" >&2
    status=1
  done
  for code in $(missing_from "$help_codes" "$page_codes"); do
    echo "docs/man/$name.1 does not give exit status $code ($name --help does)" >&2
    status=1
  done
  counts="$counts $name: $(wc -w <<<"$from_help") options, $(wc -w <<<"$help_codes") exit statuses;"
done
version=$("$1" --version)
[ "$("$2" --version)" = "keldattr ${version#keldinst }" ] || {
  echo "keldattr --version gives \"$("$2" --version)\", keldinst --version \"$version\"" >&2
  status=1
}
for name in keldinst keldattr; do
  grep -q -F -- "\"$version\"" "$pages/$name.1" || {
    echo "docs/man/$name.1 does not name \"$version\" (keldinst --version gives it)" >&2
    status=1
  }
done
echo "manual pages:${counts%;} checked both ways against --help"
exit $status
