#!/usr/bin/env bash
# Holds the resets of the system against its state, so that many programs
# can run one after another in one process (the tests, the fuzzers) each
# from the start. Every variable a module keeps at namespace scope must be
# named by a reset that one of the two lists reaches:
#   - the virtual PC's power-on (vpc::powerOn, platform/pc/power.cpp): the
#     machine's, the runtime's and the DOS file service's resets, and the
#     resets of their modules that those name;
#   - resetSystemModules (testkit/system_reset.cpp): the reset of every
#     module of the system's folders.
# A reset counts for the state of its own file. The check fails for state
# that none of them names, for a call in a list to a function defined
# nowhere, and for a weak declaration (a reset that may be missing without
# anyone noticing). The state no reset needs to put back is listed below,
# with the reason; an entry that names no state fails too.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

# The folders whose state a reset puts back; the two lists live in
# platform/pc/ and testkit/.
state_dirs="platform/host platform/dosfs platform/runtime platform/iso $(grep -v '^#' freestanding.txt |
  grep -v '^platform/runtime$' | tr '\n' ' ')"
# File, variable, why no reset needs to put it back.
kept='
platform/dosfs/files.cpp releaseAtExit the atexit registration is the process'"'"'s, made once
platform/dosfs/notices.cpp forkHandlerSet the fork handler is the process'"'"'s, set once
platform/runtime/stream_buffers.cpp buffers the bytes of the stream buffers, filled before they are read
window/output.cpp formatBuf filled by each formatted output before it is written out
window/pool.cpp staticPool the bytes of the pool; what is handed out is windows.poolTop, reset with the windows
'

sources=$(for d in platform/pc $state_dirs testkit; do ls "$d"/*.cpp 2>/dev/null; done)

status=0
weak=$(grep -n -E '__attribute__ *\(\(weak|#pragma +weak' $sources $(ls testkit/*.h 2>/dev/null) || true)
if [ -n "$weak" ]; then
  printf 'resets: a weak declaration, which lets a list name a reset that does not exist:\n%s\n' \
    "$weak" >&2
  status=1
fi

# One awk pass over every source: the definitions of functions with their
# bodies, the state at namespace scope, then the resets the lists reach.
# Functions and state begin at the left margin (namespaces are not
# indented); a body ends at the next "}" there.
printf '%s\n' "$kept" | awk -v state_dirs="$state_dirs" '
  function word_in(text, w) {
    return text ~ ("(^|[^A-Za-z0-9_])" w "([^A-Za-z0-9_]|$)")
  }
  # Names of the functions called as statements in a body, one per line.
  function calls(body,   out, n, lines, i, l) {
    out = ""
    n = split(body, lines, "\n")
    for (i = 1; i <= n; i++) {
      l = lines[i]
      if (l !~ /^[ \t]+([A-Za-z_][A-Za-z0-9_]*::)*[A-Za-z_][A-Za-z0-9_]*\(.*\);[ \t]*(\/\/.*)?$/) continue
      sub(/^[ \t]+/, "", l); sub(/\(.*/, "", l); sub(/.*::/, "", l)
      out = out l "\n"
    }
    return out
  }
  function in_state_dir(file,   n, d, i) {
    n = split(state_dirs, d, " ")
    for (i = 1; i <= n; i++) if (index(file, d[i] "/") == 1) return 1
    return 0
  }
  FNR == NR {
    if (NF >= 2) { kept[$1 " " $2] = 1; keptSeen[$1 " " $2] = 0 }
    next
  }
  FNR == 1 { inBody = 0; pending = "" }
  inBody {
    if ($0 ~ /^}/) { inBody = 0; next }
    body[fn] = body[fn] $0 "\n"
    next
  }
  pending != "" {
    pending = pending " " $0
    if ($0 ~ /\{[ \t]*$/) { start(pending); pending = "" }
    else if ($0 ~ /;[ \t]*$/) pending = ""
    next
  }
  /^[A-Za-z_]/ && /\(/ && !/^(return|using|namespace|typedef|extern|static_assert|struct|class|union|enum)[ (]/ && !/^[^(]*=/ {
    if ($0 ~ /\{[ \t]*$/) start($0)
    else if ($0 !~ /;[ \t]*$/) pending = $0
    next
  }
  /^(static )?[A-Za-z_][A-Za-z0-9_:<>]* [A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?( = [^;]*)?;/ &&
      !/^(static )?(const|constexpr|extern|using|typedef|return|namespace) / && in_state_dir(FILENAME) {
    v = $0
    sub(/^static /, "", v); sub(/^[^ ]* /, "", v); sub(/[^A-Za-z0-9_].*/, "", v)
    stateCount++
    stateFile[stateCount] = FILENAME; stateName[stateCount] = v; stateLine[stateCount] = FNR
  }
  function start(sig,   name) {
    name = sig
    sub(/\(.*/, "", name); sub(/.*[^A-Za-z0-9_:]/, "", name); sub(/.*::/, "", name)
    fn = FILENAME ":" name
    defined[name] = defined[name] " " FILENAME
    body[fn] = ""
    inBody = 1
  }
  END {
    roots["platform/pc/power.cpp:powerOn"] = "vpc::powerOn"
    roots["testkit/system_reset.cpp:resetSystemModules"] = "resetSystemModules"
    # The resets reached, two calls deep: a list names the resets of the
    # services or of the modules, the reset of a service those of its modules.
    for (r in roots) {
      if (!(r in body)) {
        print "resets: the list " roots[r] " is not in " substr(r, 1, index(r, ":") - 1) > "/dev/stderr"
        bad = 1
        continue
      }
      reached[r] = 1
      level[r] = 0
      queue[++q] = r
    }
    for (i = 1; i <= q; i++) {
      f = queue[i]
      if (level[f] >= 2) continue
      split(f, parts, ":")
      n = split(calls(body[f]), names, "\n")
      for (j = 1; j <= n; j++) {
        c = names[j]
        if (c == "") continue
        if (!(c in defined)) {
          print "resets: " parts[1] ": " parts[2] " calls " c ", which is defined nowhere" > "/dev/stderr"
          bad = 1
          continue
        }
        m = split(defined[c], files, " ")
        for (k = 1; k <= m; k++) {
          g = files[k] ":" c
          if (g in reached) continue
          reached[g] = 1
          level[g] = level[f] + 1
          queue[++q] = g
        }
      }
    }
    for (s = 1; s <= stateCount; s++) {
      key = stateFile[s] " " stateName[s]
      if (key in kept) { keptSeen[key] = 1; continue }
      found = 0
      for (g in reached) {
        split(g, parts, ":")
        if (parts[1] == stateFile[s] && word_in(body[g], stateName[s])) { found = 1; break }
      }
      if (!found) {
        print "resets: " stateFile[s] ":" stateLine[s] ": " stateName[s] " is put back by no reset" \
          " that vpc::powerOn or resetSystemModules reaches" > "/dev/stderr"
        bad = 1
      }
    }
    for (key in keptSeen) if (!keptSeen[key]) {
      print "resets: the state kept without a reset, " key ", is not there" > "/dev/stderr"
      bad = 1
    }
    printf "resets: %d variables of state, %d resets reached from the two lists\n", stateCount, length(reached)
    exit bad
  }
' - $sources || status=1
exit $status
