#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (the preset bench: RelWithDebInfo,
# no tests) and runs them, each comparison side by side in one run:
#   - the installation, a whole unattended keldinst process, against cp -r
#     on the same disk: about 800 MB in 100 files, 5000 small files and one
#     tiny file (median of REPETITIONS, default 5); beside it the installer
#     in a forked child of the benchmark, without a process start; and the
#     system calls per file of each, counted by tracing one run. With
#     KELD_BENCH_OTHER naming another keldinst, that one takes the same
#     turns, for another commit side by side with this one:
#       other=$(bash scripts/build-keldinst-at.sh b518ea5)
#       KELD_BENCH_OTHER=$other bash scripts/bench.sh 12
#   - the installation of about 200 MB in 100 files from a CD image against
#     the same tree from a CD directory (median of REPETITIONS);
#   - the time per file of installing 2,000 and of 20,000 small files, from
#     an image and from a directory (median of 3);
#   - the end of a file: a read of nothing, as every file ends, against the
#     fstatfs at each open that saving it would take, and the former end
#     at a short read and fstat; time and calls per file, 5000 small files
#     and 100 large ones (median of REPETITIONS), beside the installation's
#     time and read calls per file;
#   - the CPU the virtual PC uses while the program waits for a key, and
#     keldinst's while a dialog waits in a real terminal (tmux), 10 s each;
#   - the bytes keldinst sends to the terminal (a full frame against cell
#     by cell, an idle clock tick, a keypress) and its start to the terms
#     screen.
# The data lives in temporary directories ($KELD_BENCH_TMP, $TMPDIR or
# /tmp), removed afterwards.
#
#   bash scripts/bench.sh [REPETITIONS]
set -eu
if [ $# -gt 1 ] || { [ $# -eq 1 ] && ! [[ $1 =~ ^[1-9][0-9]*$ ]]; }; then
  echo "usage: bash scripts/bench.sh [REPETITIONS] (a whole number from 1)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 >/dev/null
reps=${1:-5}
bin=build-bench/bench
keldinst=build-bench/programs/keldinst

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# keldinst in a detached tmux session at the CD-ROM prompt, its CPU over
# 10 seconds.
tmux_wait_cpu() {
  local tmp sock pid clk t0 t1 i
  tmp=$(mktemp -d "${KELD_BENCH_TMP:-${TMPDIR:-/tmp}}/keld-bench-tmux-XXXXXX")
  sock=$tmp/tmux.sock
  mkdir -p "$tmp/hd" "$tmp/cd/KELDINST"
  echo data >"$tmp/cd/KELDINST/A.DAT"
  tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 \
    "exec $keldinst --drive C=$tmp/hd --cdrom E=$tmp/cd"
  wait_for() {
    for i in $(seq 100); do
      tmux -S "$sock" capture-pane -p 2>/dev/null | grep -q "$1" && return 0
      sleep 0.05
    done
    echo "keldinst did not show '$1'" >&2
    return 1
  }
  if wait_for WARNING && tmux -S "$sock" send-keys y && wait_for CD-ROM; then
    pid=$(tmux -S "$sock" display -p '#{pane_pid}')
    clk=$(getconf CLK_TCK)
    t0=$(cpu_ticks "$pid")
    sleep 10
    t1=$(cpu_ticks "$pid")
    awk -v a="$t0" -v b="$t1" -v hz="$clk" 'BEGIN {
      printf "keldinst in tmux, a dialog waiting for a key: %.2f%% of a core over 10 s (goal < 1%%)\n",
        (b - a) * 100 / hz / 10 }'
    tmux -S "$sock" send-keys Escape
    sleep 0.2
    tmux -S "$sock" send-keys Enter
    sleep 0.2
  fi
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$tmp"
}

echo "== the installation (keldinst --keys) against cp -r${KELD_BENCH_OTHER:+ and $KELD_BENCH_OTHER}, median of $reps"
"$bin/bench_install" "$keldinst" "$reps"
echo "== the installation from a CD image against the same tree from a directory, median of $reps"
"$bin/bench_image_install" "$keldinst" "$reps"
echo "== the time per file at 2,000 and 20,000 small files, from a CD image and a CD directory"
"$bin/bench_image_scale" "$keldinst" 3
echo "== the end of a file: a read of nothing, against saving it by an fstatfs at each open"
if [ -x "$bin/bench_read_end" ]; then "$bin/bench_read_end" "$reps"; fi
echo "== CPU while a key is awaited"
"$bin/bench_wait_cpu" 10
if [ -x "$keldinst" ]; then
  command -v tmux >/dev/null && tmux_wait_cpu
  echo "== keldinst and its terminal"
  "$bin/bench_terminal" "$keldinst"
elif [ -x "$bin/bench_terminal" ]; then
  echo "== the terminal output"
  "$bin/bench_terminal"
fi
