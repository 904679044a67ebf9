#!/usr/bin/env bash
# Tries the README's two commands as a new user would, on fresh machines:
# for each case a minimal Debian 12 made by debootstrap (--variant=minbase,
# from the Debian mirrors of this machine's own apt sources) in a chroot,
# this checkout's HEAD cloned into /root/keldinst there, and in it
#   sample-first   bash scripts/run-sample.sh, then bash scripts/test.sh
#   tests-first    bash scripts/test.sh, then bash scripts/run-sample.sh,
#                  then bash scripts/check-package.sh (as CI does)
#   gtest-present  GoogleTest installed beforehand, then bash scripts/run-sample.sh
# run-sample.sh runs in a pseudo-terminal of 80x25 and is answered as a
# person would: Y on the terms screen, Enter for the CD-ROM drive, Enter
# for the hard disk, Enter on "Installation Successful.". Each case writes
# WORKDIR/CASE.log; a summary at the end gives every command's status and
# time, and the script fails when one failed.
#
#   sudo bash scripts/fresh-machine.sh [WORKDIR [CASE...]]
#
# WORKDIR defaults to a new directory under /var/tmp; the chroots in it are
# removed at the end (KELD_FRESH_KEEP=1 keeps them), the logs stay. The
# cases run one after another, with KELD_FRESH_PARALLEL=1 at the same
# time. KELD_JOBS (default 3) is the build and test jobs of each case.
# Needs root, python3 and the network to the Debian and npm registries;
# installs debootstrap where it is missing. Run by hand, not in CI: a case
# downloads and builds everything anew and takes a quarter of an hour or
# more.
set -eu
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine.sh: needs root (debootstrap, chroot, mounts)" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
work=${1:-}
[ $# -gt 0 ] && shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(sample-first tests-first gtest-present)
for c in "${cases[@]}"; do
  case $c in
    sample-first | tests-first | gtest-present) ;;
    *)
      echo "fresh-machine.sh: no case '$c' (sample-first, tests-first, gtest-present)" >&2
      exit 2
      ;;
  esac
done
if [ -z "$work" ]; then
  work=$(mktemp -d /var/tmp/keld-fresh.XXXXXX)
else
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
fi
jobs=${KELD_JOBS:-3}
command -v debootstrap >/dev/null || {
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
}

# The Debian 12 suites this machine's apt sources name, with their
# components: "SITE SUITE COMPONENT..." a line.
sources=$(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
  awk '$2 ~ /^bookworm(-updates|-security)?$/ { k = $1 " " $2; if (!(k in seen)) order[n++] = k;
         if (index(" " seen[k] " ", " " $3 " ") == 0) seen[k] = seen[k] " " $3 }
       END { for (i = 0; i < n; i++) print order[i] seen[order[i]] }')
mirror=$(awk '$2 == "bookworm" { print $1; exit }' <<<"$sources")
if [ -z "$mirror" ]; then
  echo "fresh-machine.sh: this machine's apt sources name no Debian 12 (bookworm) mirror" >&2
  exit 1
fi
echo "work directory $work; checkout $repo at ${commit:0:12}; mirror $mirror"

mounted_under() { awk -v r="$1" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts; }
unmount_all() {
  local m
  # Deepest first.
  for m in $(mounted_under "$1" | sort -r); do umount -l "$m" || true; done
}
# Removes a chroot, but only once nothing is mounted inside it any more.
remove_root() {
  unmount_all "$1"
  if [ -n "$(mounted_under "$1")" ]; then
    echo "fresh-machine.sh: $1 still has mounts; left in place" >&2
    return 1
  fi
  rm -rf "$1"
}
roots=()
cleanup() {
  local r
  for r in "${roots[@]}"; do
    unmount_all "$r"
    [ "${KELD_FRESH_KEEP:-0}" = 1 ] || remove_root "$r" || true
  done
}
trap cleanup EXIT

# A command inside chroot $1, with the environment of a root login.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    TERM=xterm-256color LANG=C.UTF-8 KELD_JOBS="$jobs" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# Runs run-sample.sh in chroot $1 in a pseudo-terminal and answers the
# installer; its status is run-sample.sh's.
run_sample() {
  python3 - "$1" "$jobs" <<'PY'
import fcntl, os, pty, select, signal, struct, sys, termios, time
root, jobs = sys.argv[1], sys.argv[2]
pid, fd = pty.fork()
if pid == 0:
    os.execvp("chroot", ["chroot", root, "/usr/bin/env", "-i", "HOME=/root", "USER=root",
                         "LOGNAME=root", "SHELL=/bin/bash", "TERM=xterm-256color", "LANG=C.UTF-8",
                         "KELD_JOBS=" + jobs,
                         "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                         "bash", "-c", "cd /root/keldinst && bash scripts/run-sample.sh"])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
seen = b""
out = sys.stdout.buffer

def pump(seconds, until=None):
    """Copies output for up to seconds; True once until shows (or time ran
    out without until), False when the terminal closed first."""
    global seen
    start = len(seen)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        seen += data
        out.write(data)
        out.flush()
        if until is not None and until in seen[start:]:
            return True
    return until is None

def fail(what):
    print(f"\nfresh-machine: {what}", flush=True)
    os.killpg(os.getpgid(pid), signal.SIGKILL)

# Setting up and building come first: up to an hour.
steps = [(3600, b"WARNING!", b"y"), (2, None, b"\r"), (2, None, b"\r"),
         (300, b"Installation Successful.", b"\r")]
for seconds, until, key in steps:
    if not pump(seconds, until):
        fail(f"the installer did not show {until!r}" if until else "the installer ended early")
        break
    if until is not None:
        pump(1)  # the screen settles, the program waits for its key
    os.write(fd, key)
pump(120)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
PY
}

# The ctest summary line of a log, or "no ctest summary".
ctest_summary() { grep -a -E 'tests passed|No tests were found' "$1" | tail -1 || echo "no ctest summary"; }

# Runs one case; prints its summary lines to WORKDIR/CASE.summary.
run_case() {
  local name=$1 root=$work/$1 log=$work/$1.log sum=$work/$1.summary t0 status
  : >"$sum"
  step() { # LABEL COMMAND...: runs it, logs it, notes status and time
    local label=$1 t0 status=0
    shift
    echo "== $label" >>"$log"
    t0=$(date +%s)
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    echo "$name: $label: status $status in $(($(date +%s) - t0)) s" >>"$sum"
    return $status
  }
  {
    echo "== debootstrap --variant=minbase bookworm $mirror"
    debootstrap --variant=minbase bookworm "$root" "$mirror"
  } >"$log" 2>&1 || {
    echo "$name: debootstrap failed (see $log)" >>"$sum"
    return 1
  }
  awk '{ printf "deb %s", $1; for (i = 2; i <= NF; i++) printf " %s", $i; print "" }' \
    <<<"$sources" >"$root/etc/apt/sources.list"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # The certificate authorities this machine trusts beside Debian's (a TLS
  # proxy on the way to the npm registry, say): ca-certificates takes them
  # in when it is installed.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  fi
  # The root a mount point of its own, as on a machine: mount namespaces
  # made private from / (the tests' file systems) need one.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  git clone -q --no-hardlinks "$repo" "$root/root/keldinst" >>"$log" 2>&1
  git -C "$root/root/keldinst" checkout -q "$commit" >>"$log" 2>&1
  echo "$name: $(ls -ld "$root/root" | cut -d' ' -f1) /root, checkout /root/keldinst at ${commit:0:12}" >>"$sum"
  local sample=(step "bash scripts/run-sample.sh (in a terminal)" run_sample "$root")
  local tests=(step "bash scripts/test.sh" in_root "$root" bash -c "cd /root/keldinst && bash scripts/test.sh")
  status=0
  case $name in
    sample-first) "${sample[@]}" || status=1; "${tests[@]}" || status=1 ;;
    tests-first)
      "${tests[@]}" || status=1
      "${sample[@]}" || status=1
      # What CI does next: the Debian package installed, run and removed.
      step "bash scripts/check-package.sh" in_root "$root" bash -c \
        "cd /root/keldinst && bash scripts/check-package.sh" || status=1
      ;;
    gtest-present)
      step "apt-get install libgtest-dev libgmock-dev" in_root "$root" bash -c \
        "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libgtest-dev libgmock-dev" ||
        status=1
      "${sample[@]}" || status=1
      ;;
  esac
  if grep -q "bash scripts/test.sh" "$sum"; then
    echo "$name: ctest: $(ctest_summary "$log")" >>"$sum"
    grep -a -E '^ *[0-9]+ - .*\((Failed|Timeout|Subprocess aborted|Exception)' "$log" |
      sed "s/^ */$name: failed: /" >>"$sum" || true
  fi
  grep -a -E '^skipped: ' "$log" | sed "s/^/$name: /" >>"$sum" || true
  grep -a -E '^(Depends: |lintian: |installed: |man -l |package: )' "$log" | sed "s/^/$name: /" >>"$sum" || true
  grep -a -o -E 'keldinst exit status: [0-9]+|Drive C was [^;]*; (the installed files are in|nothing).*' "$log" |
    tr -d '\r' | sed "s/^/$name: /" >>"$sum" || true
  unmount_all "$root"
  return $status
}

status=0
pids=()
for c in "${cases[@]}"; do
  roots+=("$work/$c")
  if [ -e "$work/$c" ]; then
    echo "fresh-machine.sh: $work/$c exists already; give a new WORKDIR" >&2
    exit 2
  fi
  echo "case $c: log in $work/$c.log"
  if [ "${KELD_FRESH_PARALLEL:-0}" = 1 ]; then
    run_case "$c" &
    pids+=($!)
  else
    run_case "$c" || status=1
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
echo "== summary (Debian 12 minbase chroots, checkout ${commit:0:12})"
for c in "${cases[@]}"; do cat "$work/$c.summary"; done
[ $status -eq 0 ] && echo "fresh-machine: every command succeeded" || echo "fresh-machine: a command failed"
exit $status
