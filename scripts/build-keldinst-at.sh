#!/usr/bin/env bash
# Builds keldinst as it was at another commit, for the installation
# benchmark to run beside this one (KELD_BENCH_OTHER, see scripts/bench.sh):
# the commit is checked out in a detached worktree in a scratch folder,
# built there as the benchmarks are (RelWithDebInfo, no tests), and only
# its keldinst is kept, in DIR (default
# ${KELD_BENCH_TMP:-${TMPDIR:-/tmp}}/keld-at-REV); the worktree is removed
# again. Prints the path of the keldinst built.
#
#   bash scripts/build-keldinst-at.sh REV [DIR]
#
# for example
#   other=$(bash scripts/build-keldinst-at.sh b518ea5)
#   KELD_BENCH_OTHER=$other bash scripts/bench.sh 21
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash scripts/build-keldinst-at.sh REV [DIR]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
rev=$(git rev-parse --short "$1^{commit}")
base=${KELD_BENCH_TMP:-${TMPDIR:-/tmp}}
dir=${2:-$base/keld-at-$rev}
wt=$(mktemp -d "$base/keld-worktree-$rev-XXXXXX")
cleanup() {
  git worktree remove --force "$wt" 2>/dev/null || rm -rf "$wt"
  git worktree prune
}
trap cleanup EXIT
git worktree add --quiet --detach "$wt" "$rev" >&2
cmake -S "$wt" -B "$wt/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF >&2
cmake --build "$wt/build" -j "${KELD_JOBS:-4}" --target keldinst >&2
# build/programs/keldinst now; build/frontend/keldinst in older trees.
built=$(find "$wt/build" -name keldinst -type f -perm -u+x | head -n 1)
if [ -z "$built" ]; then
  echo "no keldinst was built at $rev" >&2
  exit 1
fi
mkdir -p "$dir"
cp "$built" "$dir/keldinst"
echo "$dir/keldinst"
