#!/usr/bin/env bash
# Runs INSTALL.COM, the real DOS program, in DOSBox: installs what is
# missing (nasm, genisoimage, Debian's dosbox, xdotool), builds
# build/dos/INSTALL.COM and its CD image build/dos/KELDCD.ISO, makes a
# fresh folder build/dos-run/C for drive C (the one of the previous run is
# removed) and starts DOSBox with the image as D: and that folder as C:.
# There a batch file of its own (build/dos-run/E/RUN.BAT, drive E:) runs
# D:\INSTALL from C:, writes the exit status, found with IF ERRORLEVEL, to
# E:\STATUS.TXT and closes DOSBox; then the script says which folder held
# C:, what the installer put there and the status, and exits with it.
#
#   bash scripts/run-dos.sh [--keys KEY,KEY...] [--program NAME]
#
# DOSBox needs a display. Without one (no DISPLAY or WAYLAND_DISPLAY) the
# script installs xvfb and xauth besides and runs itself again headless, in
# a virtual X display of xvfb-run with a screen of 24-bit colour (DOSBox
# takes no keys on xvfb-run's default 8-bit one):
#
#   xvfb-run -a -s '-screen 0 800x600x24' bash scripts/run-dos.sh ...
#
# There nobody can type, so an installation without --keys gets the keys
# of a whole one, y,Enter,Enter,Enter, and DOSBox is always stopped after
# the time below. The keys are typed into DOSBox's window by xdotool, one
# every KELD_DOS_KEY_SECONDS (default 2) from when the window shows.
#
# Key names are xdotool's (y, Return, Escape, F1 ...); Enter and Esc are
# Return and Escape. With --keys, DOSBox is stopped after KELD_DOS_TIMEOUT
# seconds (default 300). --program runs build/dos/NAME.COM (one of the
# test programs, STACKS say) from drive F: instead, its output written to
# build/dos-run/E/OUTPUT.TXT and shown at the end. KELD_DOS_CYCLES sets
# DOSBox's cycles (default max).
set -eu
usage() {
  echo "usage: bash scripts/run-dos.sh [--keys KEY,KEY...] [--program NAME]" >&2
  exit 2
}
keys=""
program=""
while [ $# -gt 0 ]; do
  case $1 in
    --keys) [ $# -ge 2 ] || usage; keys=$2; shift 2 ;;
    --program) [ $# -ge 2 ] && [[ $2 =~ ^[A-Za-z0-9_]{1,8}$ ]] || usage; program=${2^^}; shift 2 ;;
    *) usage ;;
  esac
done
cd "$(dirname "$0")/.."
root=$PWD
headless=false
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if [ -n "${KELD_DOS_HEADLESS:-}" ]; then
    echo "run-dos.sh: xvfb-run gave DOSBox no display" >&2
    exit 1
  fi
  bash scripts/setup.sh --dos-headless
  if [ -z "$keys" ] && [ -z "$program" ]; then
    keys=y,Enter,Enter,Enter
    echo "run-dos.sh: no display: DOSBox runs in xvfb-run, with the keys $keys"
  else
    echo "run-dos.sh: no display: DOSBox runs in xvfb-run"
  fi
  KELD_DOS_HEADLESS=1 exec xvfb-run -a -s '-screen 0 800x600x24' bash scripts/run-dos.sh \
    ${keys:+--keys "$keys"} ${program:+--program "$program"}
fi
[ -n "${KELD_DOS_HEADLESS:-}" ] && headless=true
$headless || bash scripts/setup.sh --dos
cmake --preset build >/dev/null
if ! cmake --build --preset build -j "${KELD_JOBS:-$(nproc)}" --target dos_INSTALL dos_iso \
  ${program:+dos_$program} >build/dos-build.log 2>&1; then
  tail -30 build/dos-build.log >&2
  echo "run-dos.sh: INSTALL.COM or KELDCD.ISO did not build (build/dos-build.log)" >&2
  exit 1
fi
# The size and the heap left, as the build prints them at each link.
cmake -DCOM=build/dos/INSTALL.COM -DELF=build/dos/INSTALL.elf -P platform/dos/report_size.cmake

run=$root/build/dos-run
rm -rf "$run"
mkdir -p "$run/C" "$run/E"
command="D:\\INSTALL"
[ -n "$program" ] && command="F:\\$program > E:\\OUTPUT.TXT"
# The status by IF ERRORLEVEL (true for that status or a higher one),
# highest first; DOSBox's shell knows no %ERRORLEVEL%.
{
  echo "@ECHO OFF"
  echo "C:"
  echo "$command"
  for i in $(seq 255 -1 1); do echo "IF ERRORLEVEL $i GOTO S$i"; done
  echo "ECHO 0>E:\\STATUS.TXT"
  echo "GOTO END"
  for i in $(seq 1 255); do printf ':S%s\nECHO %s>E:\\STATUS.TXT\nGOTO END\n' "$i" "$i"; done
  echo ":END"
  echo "EXIT"
} | sed 's/$/\r/' >"$run/E/RUN.BAT"
cat >"$run/dosbox.conf" <<EOF
[sdl]
fullscreen=false
[dosbox]
machine=svga_s3
[cpu]
cycles=${KELD_DOS_CYCLES:-max}
[mixer]
nosound=true
[dos]
keyboardlayout=none
[autoexec]
mount c "$run/C"
imgmount d "$root/build/dos/KELDCD.ISO" -t iso
mount e "$run/E"
mount f "$root/build/dos"
E:\\RUN.BAT
EOF

echo "DOSBox: D: is build/dos/KELDCD.ISO, C: is $run/C; running ${command%% >*}"
status=0
if [ -z "$keys" ] && ! $headless; then
  dosbox -conf "$run/dosbox.conf" -noconsole >"$run/dosbox.log" 2>&1 || status=$?
else
  timeout "${KELD_DOS_TIMEOUT:-300}" dosbox -conf "$run/dosbox.conf" -noconsole >"$run/dosbox.log" 2>&1 &
  pid=$!
  pause=${KELD_DOS_KEY_SECONDS:-2}
  # Keys go to the window that has the focus: DOSBox's, once it shows.
  if timeout 60 xdotool search --sync --class dosbox >/dev/null; then
    list=()
    [ -z "$keys" ] || IFS=, read -r -a list <<<"$keys"
    for k in "${list[@]}"; do
      case $k in Enter) k=Return ;; Esc) k=Escape ;; esac
      sleep "$pause"
      kill -0 "$pid" 2>/dev/null || break
      xdotool key "$k"
    done
  else
    echo "run-dos.sh: DOSBox's window did not show" >&2
  fi
  wait "$pid" || status=$?
fi
[ $status -eq 124 ] && echo "run-dos.sh: DOSBox stopped after ${KELD_DOS_TIMEOUT:-300} s" >&2
[ -f "$run/E/OUTPUT.TXT" ] && tr -d '\r' <"$run/E/OUTPUT.TXT"
if [ -d "$run/C/KELD" ]; then
  echo "Drive C was $run/C; the installed files are in $run/C/KELD:"
  ls -l "$run/C/KELD"
else
  echo "Drive C was $run/C; nothing was installed."
fi
if [ -f "$run/E/STATUS.TXT" ]; then
  dos_status=$(tr -dc 0-9 <"$run/E/STATUS.TXT")
  echo "${program:-INSTALL}.COM exit status: $dos_status"
  exit "$dos_status"
fi
echo "${program:-INSTALL}.COM did not end (DOSBox closed first: no exit status)"
exit 1
