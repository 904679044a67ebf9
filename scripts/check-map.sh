#!/usr/bin/env bash
# Holds docs/MAP.md against the tree: every source file has a line under
# its folder's heading ("## dir/", "## ./" for the top), every line names a
# file that is there, and no line is left without its text or with a
# parenthesis it never closes (the mark of a line cut off mid-phrase).
# Left out of the map: the documents, the sample CD, the fuzzers' seeds and
# the files that only configure tools. The files are the ones git tracks or
# would track (every file outside build*/ and scratch/ where there is no git).
# Each folder of code (one holding .cpp or .h files, outside tests/, bench/,
# fuzz/ and web/) says where its tests are in a line "Tests: `tests/x/`, ..."
# under its heading: every folder named is there, and every test folder
# whose sources include one of the folder's headers is named.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
map=docs/MAP.md
unmapped='^(docs/|samples/|fuzz/corpus/|README\.md$|\.clang-format$|\.gitignore$|(tests/dosbox/|tests/web/|web/)package-lock\.json$)'

tree_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . \( -name .git -o -path './build*' -o -path ./scratch -o -name node_modules \) -prune \
      -o -type f -print | sed 's#^\./##'
  fi
}

# The map's entries as paths, one a line; its faulty lines on stderr.
map_entries() {
  awk '
    /^## / { dir = $2; if (dir == "./") dir = ""; next }
    /^- `/ {
      line = $0
      sub(/^- `/, "", line)
      name = line; sub(/`.*/, "", name)
      text = line; sub(/^[^`]*`: */, "", text)
      print dir name
      opened = gsub(/\(/, "(", text); closed = gsub(/\)/, ")", text)
      if (text == "" || text == line) print "map: no text on the line of " dir name > "/dev/stderr"
      else if (opened > closed) print "map: the line of " dir name " is cut off: " text > "/dev/stderr"
    }' "$map"
}

status=0
files=$(tree_files | grep -Ev "$unmapped" | while IFS= read -r f; do
  [ -f "$f" ] && printf '%s\n' "$f"
done | sort -u)
faults=$(mktemp)
trap 'rm -f "$faults"' EXIT
entries=$(map_entries 2>"$faults" | sort)
if [ -s "$faults" ]; then
  cat "$faults" >&2
  status=1
fi
duplicates=$(printf '%s\n' "$entries" | uniq -d)
for f in $duplicates; do
  echo "map: $f has more than one line" >&2
  status=1
done
entries=$(printf '%s\n' "$entries" | uniq)
while IFS= read -r f; do
  [ -n "$f" ] || continue
  dir=$(dirname "$f")
  [ "$dir" = . ] && heading='./' || heading="$dir/"
  echo "map: $f has no line in $map (under \"## $heading\")" >&2
  status=1
done < <(comm -23 <(printf '%s\n' "$files") <(printf '%s\n' "$entries"))
while IFS= read -r f; do
  [ -n "$f" ] || continue
  echo "map: $map names $f, which is not there" >&2
  status=1
done < <(comm -13 <(printf '%s\n' "$files") <(printf '%s\n' "$entries"))
# The folders of code, and the test folders that include their headers.
code_dirs=$(printf '%s\n' "$files" | grep -E '\.(cpp|h)$' | grep -Ev '^(tests|bench|fuzz|web)/' |
  grep / | sed 's#/[^/]*$##' | sort -u)
test_sources=$(printf '%s\n' "$files" | grep -E '^tests/.*\.(cpp|h)$' |
  grep -Ev '^tests/(support|dosbox|web)/')
for d in $code_dirs; do
  line=$(awk -v h="## $d/" '$0 == h { on = 1; next } /^## / { on = 0 } on && /^Tests: / { print; exit }' "$map")
  if [ -z "$line" ]; then
    echo "map: $d/ has no \"Tests:\" line under its heading" >&2
    status=1
    continue
  fi
  named=$(printf '%s\n' "$line" | grep -o '`[^`]*`' | tr -d '`' | sed 's#/$##')
  for t in $named; do
    [ -e "$t" ] || { echo "map: the tests of $d/ name $t/, which is not there" >&2; status=1; }
  done
  users=$(for f in $test_sources; do
    grep -qE "#include \"$d/[^/\"]+\"" "$f" && dirname "$f"
  done | sort -u)
  for t in $users; do
    printf '%s\n' "$named" | grep -qxF "$t" ||
      { echo "map: the tests of $d/ leave out $t/, whose sources include its headers" >&2; status=1; }
  done
done

count=$(printf '%s\n' "$files" | grep -c .)
echo "map: $count files checked"
exit $status
