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
if dpkg-query -W -f='${Status}' quilpen 2>/dev/null | grep -q installed; then
  echo "package.sh: a quilpen package is installed on this machine; purge it first" >&2
  exit 1
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quilpen-ci-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export DEBIAN_FRONTEND=noninteractive

git clone -q --no-local . "$tmp/src"
git -C "$tmp/src" checkout -q --detach "$(git rev-parse HEAD)"
DEB_BUILD_OPTIONS=nocheck sh "$tmp/src/tools/deb.sh" "$tmp/out"

(cd "$tmp/out" && apt-get install -y ./quilpen_*.deb) ||
  (apt-get update && cd "$tmp/out" && apt-get install -y ./quilpen_*.deb)
dpkg-query -L quilpen > "$tmp/files"
echo "package.sh: installed $(dpkg-query -W -f='${Package} ${Version}' quilpen), $(wc -l < "$tmp/files") paths"

python3 "$here/.ci/installed_session.py" /usr/bin

# Both pages are found, and they are the package's own.
pages=$(man -w quilpen quilpen-pdf)
echo "$pages"
for page in $pages; do
  grep -qxF "$page" "$tmp/files" || { echo "package.sh: man found $page, which is not the package's" >&2; exit 1; }
done
[ "$(echo "$pages" | wc -l)" = 2 ] || { echo "package.sh: man -w found $pages" >&2; exit 1; }

apt-get purge -y quilpen
if dpkg-query -W -f='${Status}' quilpen 2>/dev/null | grep -q .; then
  echo "package.sh: dpkg still knows quilpen: $(dpkg-query -W -f='${Status}' quilpen)" >&2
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
