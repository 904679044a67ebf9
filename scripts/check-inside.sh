#!/usr/bin/env bash
# Holds the DOS file service's inner headers to the service: a header of
# platform/dosfs/ whose opening comment marks it "(inside the service" is
# included only by the service's own sources and by the service's own
# tests (tests/platform/dosfs/). The fuzzers, the benchmarks, the rest of
# the platform and the front end reach the service through its public
# headers (drives.h, dos_probe.h, ...).
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
status=0
marked=0
for header in platform/dosfs/*.h; do
  head -n 3 "$header" | grep -q '(inside the service' || continue
  marked=$((marked + 1))
  while IFS= read -r user; do
    case $user in
      platform/dosfs/* | tests/platform/dosfs/*) ;;
      *)
        echo "inside: $user includes $header, which is inside the service" >&2
        status=1
        ;;
    esac
  done < <(grep -rl --include='*.cpp' --include='*.h' -F "#include \"$header\"" \
    --exclude-dir='build*' --exclude-dir=scratch --exclude-dir=node_modules --exclude-dir=.git . |
    sed 's#^\./##')
done
echo "inside: $marked headers inside the service checked"
exit $status
