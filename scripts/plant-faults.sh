#!/usr/bin/env bash
# Plants one fault at a time in a scratch copy of the tree, rebuilds and
# runs the tests, and reports which faults the tests caught. The faults are
# listed in scripts/planted-faults.txt (or the file given): blocks of
#   file: path/in/the/tree
#   find: text as it stands in the file (its first occurrence)
#   replace: the faulty text
# separated by blank lines ("⏎" in a text stands for a line break); "#"
# starts a comment line. The tests include the DOSBox scenarios, which
# alone run INSTALL.COM: the emulator's package is installed in the
# scratch copy (copied from tests/dosbox/node_modules, or by npm ci), and
# the sweep refuses to run without them. Too slow for CI.
#   bash scripts/plant-faults.sh [--only N[-M][,...]] [LIST] [-- CTEST ARGS...]
# --only plants only the faults of those numbers (from 1, in the list's
# order, as the report numbers them).
set -eu
cd "$(dirname "$0")/.."
tree=$PWD
list=scripts/planted-faults.txt
only=""
if [ "${1:-}" = "--only" ]; then
  only=${2:-}
  if ! [[ $only =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]]; then
    echo "plant-faults.sh: --only takes fault numbers and ranges, such as 3,10-12" >&2
    exit 2
  fi
  shift 2
fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then list=$1; shift; fi
[ "${1:-}" = "--" ] && shift
if [ ! -f "$list" ]; then
  echo "plant-faults.sh: no fault list '$list' (a path from the top of the tree)" >&2
  exit 2
fi
list=$(realpath "$list")
jobs=${KELD_JOBS:-3}
[ "$jobs" -gt 3 ] && jobs=3
scratch=$(mktemp -d /tmp/keld-faults.XXXXXX)
chmod 755 "$scratch" # some tests drop their privileges and must reach their files
trap 'rm -rf "$scratch"' EXIT
echo "scratch copy in $scratch"
mkdir "$scratch/src"
git ls-files -z --cached --others --exclude-standard | tar -C "$tree" --null -T - -cf - |
  tar -C "$scratch/src" -xf -
# The DOSBox scenarios' emulator: not in git, so not in the copy.
if [ -f tests/dosbox/node_modules/emulators/package.json ]; then
  cp -a tests/dosbox/node_modules "$scratch/src/tests/dosbox/"
else
  (cd "$scratch/src/tests/dosbox" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
# The preset faults: the tests, built in build-faults/ of the copy.
cd "$scratch/src"
cmake --preset faults >/dev/null
if ! ctest --test-dir build-faults -N -R '^dosbox\.scenarios$' | grep -q "Total Tests: 1"; then
  echo "plant-faults.sh: the DOSBox scenarios are not set up (node, nasm and the emulator's" >&2
  echo "package are needed: bash scripts/setup.sh); without them no fault in INSTALL.COM is seen" >&2
  exit 2
fi
cmake --build --preset faults -j "$jobs" >/dev/null
if ! ctest --preset faults -j "$jobs" --timeout 120 "$@" >"$scratch/baseline.log"; then
  echo "the unchanged tree fails its tests:"
  grep -E "\*\*\*|\(Failed\)" "$scratch/baseline.log"
  exit 1
fi

python3 - "$list" "$scratch" "$jobs" "$only" "$@" <<'PY'
import os, subprocess, sys
listfile, scratch, jobs, only, ctest_args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
wanted = set()
for part in filter(None, only.split(",")):
    first, _, last = part.partition("-")
    wanted.update(range(int(first), int(last or first) + 1))
src = os.path.join(scratch, "src")
faults, cur = [], {}
for line in open(listfile, encoding="utf-8").read().splitlines() + [""]:
    if line.startswith("#"):
        continue
    if not line.strip():
        if cur:
            faults.append(cur)
        cur = {}
        continue
    key, _, value = line.partition(": ")
    cur[key.strip()] = value.replace("⏎", "\n")
caught, survived, broken = [], [], []
planted = 0
for n, f in enumerate(faults, 1):
    if wanted and n not in wanted:
        continue
    planted += 1
    path = os.path.join(src, f["file"])
    original = open(path, encoding="utf-8").read()
    label = f"{n:3d} {f['file']}: {' '.join(f['find'].split())} -> {' '.join(f['replace'].split())}"
    if f["find"] not in original:
        broken.append(label + " (text not found)")
        print("NOT FOUND", label, flush=True)
        continue
    open(path, "w", encoding="utf-8").write(original.replace(f["find"], f["replace"], 1))
    try:
        built = subprocess.run(["cmake", "--build", "--preset", "faults", "-j", jobs], cwd=src,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not built:
            broken.append(label + " (does not build)")
            print("NO BUILD ", label, flush=True)
            continue
        run = subprocess.run(["ctest", "--preset", "faults", "-j", jobs, "--stop-on-failure"]
                             + ctest_args, cwd=src, capture_output=True, text=True)
        if run.returncode != 0:
            first = [l for l in run.stdout.splitlines() if "***Failed" in l or "(Failed)" in l
                     or "***Timeout" in l or "***Exception" in l]
            caught.append(label)
            print("caught   ", label, "|", first[0].split("Test #")[-1][:70] if first else "", flush=True)
        else:
            survived.append(label)
            print("SURVIVED ", label, flush=True)
    finally:
        open(path, "w", encoding="utf-8").write(original)
print(f"\n{planted} planted: {len(caught)} caught, {len(survived)} survived, "
      f"{len(broken)} not applied")
for s in survived:
    print("survived:", s)
for b in broken:
    print("not applied:", b)
PY
