#!/usr/bin/env bash
# Makes the Debian package of the build in build/ (or $1) with cpack, installs
# it with apt-get as a user would, runs keldinst --version and reads its
# manual pages with man -l, then removes the package again and checks that
# nothing of it stays. Used by CI after the tests; needs root or sudo, and
# keldinst not installed from elsewhere.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if dpkg-query -W -f='${Status}' keldinst 2>/dev/null | grep -q "install ok installed"; then
  echo "check-package.sh: the package keldinst is installed already; remove it first" >&2
  exit 1
fi
cmake --build "$dir" --target keldinst keldattr >/dev/null
rm -rf "$dir/package"
(cd "$dir" && cpack -G DEB -B "$PWD/package" >/dev/null)
deb=$(realpath "$dir"/package/keldinst_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '/$' || true)
sed 's/^/  /' <<<"$contents"
for f in ./usr/bin/keldinst ./usr/bin/keldattr ./usr/share/man/man1/keldinst.1 ./usr/share/man/man1/keldattr.1; do
  grep -qx "$f" <<<"$contents" || {
    echo "check-package.sh: the package holds no $f" >&2
    exit 1
  }
done
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -q "$deb" >/dev/null
status=0
version=$(keldinst --version) || status=1
echo "installed: $(command -v keldinst): $version"
[ "$(command -v keldinst)" = /usr/bin/keldinst ] && [ -x /usr/bin/keldattr ] || status=1
# A machine whose dpkg leaves manual pages out (path-exclude, as in slim
# container images) installs none: the pages are then read from the package.
pages=/usr/share/man/man1
if [ ! -e $pages/keldinst.1 ] && grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  pages=$(mktemp -d)
  trap 'rm -rf "$pages"' EXIT
  dpkg-deb -x "$deb" "$pages"
  echo "dpkg leaves manual pages out here: read from the package"
  pages=$pages/usr/share/man/man1
fi
for page in keldinst keldattr; do
  file=$pages/$page.1
  # Each page shows its name and every section it should have.
  text=$(MANWIDTH=80 man -l "$file" 2>&1) || status=1
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^$section" <<<"$text" || {
      echo "check-package.sh: $file has no $section section" >&2
      status=1
    }
  done
  echo "man -l $file: $(head -1 <<<"$text" | tr -s ' ')"
done
$sudo apt-get remove -y -q keldinst >/dev/null
for f in /usr/bin/keldinst /usr/bin/keldattr /usr/share/man/man1/keldinst.1 /usr/share/man/man1/keldattr.1; do
  [ ! -e "$f" ] || {
    echo "check-package.sh: $f is still there after the removal" >&2
    status=1
  }
done
[ $status -eq 0 ] && echo "package: installed, run, read and removed again"
exit $status
