#!/bin/sh
# CI: the Debian package as a user gets it. From a clean clone of this
# commit the package is built (DEB_BUILD_OPTIONS=nocheck: CI runs every test
# itself) and lintian must find no error and no warning; apt installs it,
# pulling in what it depends on; the installed quilpen is used in a pty and
# the installed quilpen-pdf renders a job; man finds both pages; then the
# package is purged and nothing it installed may be left. Last, the
# reproducibility check (.ci/reproducible.sh).
#
# Needs root (apt-get). Refuses to run where a quilpen package is installed
# already: the purge would take the user's away.
set -eu
cd "$(dirname "$0")/.."
here=$(pwd)
# What dpkg has of a quilpen package: nothing, or "not-installed", once purged.
known() {
  status=$(dpkg-query -W -f='${Status}' quilpen 2>/dev/null) || return 1
  case $status in *not-installed) return 1 ;; esac
}
if known; then
  echo "package.sh: a quilpen package is on this machine ($status); purge it first" >&2
  exit 1
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quilpen-ci-deb.XXXXXX")
# A step that fails after the install leaves the machine as it was too.
installed=0
cleanup() {
  [ "$installed" = 0 ] || apt-get purge -y quilpen >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive

git clone -q --no-local . "$tmp/src"
git -C "$tmp/src" checkout -q --detach "$(git rev-parse HEAD)"
DEB_BUILD_OPTIONS=nocheck sh "$tmp/src/tools/deb.sh" "$tmp/out"

installed=1
(cd "$tmp/out" && apt-get install -y ./quilpen_*.deb) ||
  (apt-get update && cd "$tmp/out" && apt-get install -y ./quilpen_*.deb)
dpkg-query -L quilpen > "$tmp/files"
echo "package.sh: installed $(dpkg-query -W -f='${Package} ${Version}' quilpen), $(wc -l < "$tmp/files") paths"

python3 "$here/.ci/installed_session.py" /usr/bin

# Both pages are found, and the package's own are among what man finds (a
# copy that make install put under /usr/local may come first).
man -w quilpen quilpen-pdf
found=$(man -aw quilpen quilpen-pdf)
for page in /usr/share/man/man1/quilpen.1.gz /usr/share/man/man1/quilpen-pdf.1.gz; do
  grep -qxF "$page" "$tmp/files" || { echo "package.sh: the package has no $page" >&2; exit 1; }
  echo "$found" | grep -qxF "$page" || { echo "package.sh: man does not find $page" >&2; exit 1; }
done

apt-get purge -y quilpen
installed=0
if known; then
  echo "package.sh: dpkg still has quilpen: $status" >&2
  exit 1
fi
# What it installed is gone: every file, and every folder that no other
# package holds.
left=0
while IFS= read -r path; do
  [ "$path" != /. ] || continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue
  fi
  echo "package.sh: left after the purge: $path" >&2
  left=1
done < "$tmp/files"
[ "$left" = 0 ]
echo "package.sh: purged, nothing left of $(wc -l < "$tmp/files") paths"

sh "$here/.ci/reproducible.sh"
