#!/usr/bin/env bash
# Makes the Debian package of the build in build/ (or $1) with cpack, holds
# it against Debian's rules with lintian, installs it with apt-get as a user
# would, runs keldinst --version and reads its manual pages with man -l,
# then removes the package again and checks that nothing of it stays. Used
# by CI after the tests; needs root or sudo, lintian (scripts/setup.sh
# installs it), and keldinst not installed from elsewhere.
#
# lintian's errors and warnings fail the check; its other tags (info,
# pedantic) are not shown. A tag that cannot apply to a package built
# locally by cpack is overridden in packaging/lintian-overrides, each with
# its reason, and the package carries that file.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
installed() {
  dpkg-query -W -f='${Status}' keldinst 2>/dev/null | grep -q "install ok installed"
}
if installed; then
  echo "check-package.sh: the package keldinst is installed already; remove it first" >&2
  exit 1
fi
command -v lintian >/dev/null || {
  echo "check-package.sh: lintian is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
}
cmake --build "$dir" --target keldinst keldattr keld_gzipped >/dev/null
rm -rf "$dir/package"
(cd "$dir" && cpack -G DEB -B "$PWD/package" >/dev/null)
deb=$(realpath "$dir"/package/keldinst_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Section Depends Recommends
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '/$' || true)
sed 's/^/  /' <<<"$contents"
files="/usr/bin/keldinst /usr/bin/keldattr /usr/share/man/man1/keldinst.1.gz
  /usr/share/man/man1/keldattr.1.gz /usr/share/doc/keldinst/copyright
  /usr/share/doc/keldinst/changelog.gz /usr/share/lintian/overrides/keldinst"
for f in $files; do
  grep -qx ".$f" <<<"$contents" || {
    echo "check-package.sh: the package holds no $f" >&2
    exit 1
  }
done
status=0
pkg_version=$(dpkg-deb --field "$deb" Version)
changelog=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$changelog" = "$pkg_version" ] || {
  echo "check-package.sh: packaging/changelog's last entry is $changelog, the package $pkg_version" >&2
  status=1
}
# lintian says that it runs as root, as CI does; it only reads the package.
if report=$(lintian --fail-on error,warning "$deb" 2>&1); then
  echo "lintian: no errors or warnings"
else
  status=1
  echo "check-package.sh: lintian finds the package at fault:" >&2
fi
grep -v '^running with root privileges' <<<"$report" | sed 's/^/  /' >&2 || true

# From here on the package is installed: it is removed again however the
# check ends.
pages=""
cleanup() {
  [ -z "$pages" ] || rm -rf "$pages"
  if installed; then $sudo apt-get purge -y -q keldinst >/dev/null; fi
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -q "$deb" >/dev/null
version=$(keldinst --version) || status=1
echo "installed: $(command -v keldinst): $version"
[ "$(command -v keldinst)" = /usr/bin/keldinst ] && [ -x /usr/bin/keldattr ] || status=1
# A machine whose dpkg leaves manual pages out (path-exclude, as in slim
# container images) installs none: the pages are then read from the package.
dir_pages=/usr/share/man/man1
if [ ! -e $dir_pages/keldinst.1.gz ] && grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  pages=$(mktemp -d)
  dpkg-deb -x "$deb" "$pages"
  echo "dpkg leaves manual pages out here: read from the package"
  dir_pages=$pages/usr/share/man/man1
fi
for page in keldinst keldattr; do
  file=$dir_pages/$page.1.gz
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
for f in $files; do
  [ ! -e "$f" ] || {
    echo "check-package.sh: $f is still there after the removal" >&2
    status=1
  }
done
if dpkg-query -W -f='${Status}' keldinst 2>/dev/null | grep -qv "not-installed"; then
  echo "check-package.sh: dpkg still knows keldinst after the removal" >&2
  status=1
fi
[ $status -eq 0 ] && echo "package: linted, installed, run, read and removed again"
exit $status
