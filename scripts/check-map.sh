#!/usr/bin/env bash
# Holds docs/MAP.md against the tree: every source file has a line under
# its folder's heading ("## dir/", "## ./" for the top), every line names a
# file that is there, and no line is left without its text or with a
# parenthesis it never closes (the mark of a line cut off mid-phrase).
# Left out of the map: the documents, the sample CD, the fuzzers' seeds and
# the files that only configure tools. The files are the ones git tracks or
# would track (every file outside build*/ and scratch/ where there is no git).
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
count=$(printf '%s\n' "$files" | grep -c .)
echo "map: $count files checked"
exit $status
