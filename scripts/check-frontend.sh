#!/usr/bin/env bash
# Holds the front end's includes to its layout: frontend/ reaches nothing
# of the program (installer/, screen/, window/, ...), only the platform
# (platform/) and itself; each room (a folder of frontend/) includes the
# rooms below it in the order here and never keldinst's main line or its
# command line (app.h and options.h, in frontend/ itself); keldattr
# (frontend/tools/) includes the platform alone.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
# From the lowest room up.
rooms=(process pictures terminal unattended)

status=0
count=0
fail() {
  echo "frontend: $*" >&2
  status=1
}

# The rank of a room in the order; empty for none.
rank() {
  local i
  for i in "${!rooms[@]}"; do
    [ "${rooms[$i]}" = "$1" ] && echo "$i" && return
  done
}

for dir in frontend/*/; do
  dir=${dir%/}
  name=${dir#frontend/}
  [ "$name" = tools ] || [ -n "$(rank "$name")" ] || fail "$dir is no room of the order in $0"
done

while IFS= read -r file; do
  count=$((count + 1))
  rel=${file#frontend/}
  if [ "$rel" = "${rel#*/}" ]; then
    room=top
  else
    room=${rel%%/*}
  fi
  while IFS= read -r inc; do
    case $inc in
      platform/*) continue ;;
      frontend/*) ;;
      *)
        fail "$file includes $inc: the front end reaches the program through the platform only"
        continue
        ;;
    esac
    target=${inc#frontend/}
    if [ "$target" = "${target#*/}" ]; then
      [ "$room" = top ] || fail "$file includes $inc: a room never includes the main line or the command line"
      continue
    fi
    to=${target%%/*}
    case $room in
      top) ;;
      tools) fail "$file includes $inc: keldattr includes the platform only" ;;
      *)
        to_rank=$(rank "$to")
        if [ -z "$to_rank" ] || [ "$to_rank" -gt "$(rank "$room")" ]; then
          fail "$file includes $inc: the room $room includes only the rooms below it (${rooms[*]})"
        fi
        ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find frontend -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

echo "frontend: $count files checked"
exit $status
