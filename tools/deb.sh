#!/bin/sh
# Builds the Debian package from this tree and checks it with lintian.
#
#   sh tools/deb.sh [OUT]      OUT defaults to build-deb/
#
# dpkg-buildpackage writes beside the source tree, so the tree's files (those
# git tracks or would track, as they are now; without git, all but the build
# folders) are copied to a folder of their own under $TMPDIR and built there.
# OUT then gets quilpen_VERSION_ARCH.deb, its -dbgsym .ddeb, the .buildinfo
# and the .changes. lintian fails the build on any error or warning.
#
# DEB_BUILD_OPTIONS is passed on: nocheck builds no tests and runs none.
# JOBS (default 8) is how many compilers run at once.
set -eu
cd "$(dirname "$0")/.."
out=${1:-build-deb}
sh tools/deps.sh debhelper dpkg-dev lintian

version=$(dpkg-parsechangelog -S Version)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quilpen-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
src="$tmp/quilpen-$version"
mkdir "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files deleted but not yet committed are listed too: tar skips them.
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read --warning=no-failed-read -cf - | tar -xf - -C "$src"
else
  tar --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$src"
fi

(cd "$src" && dpkg-buildpackage -us -uc -b -j"${JOBS:-8}")

mkdir -p "$out"
rm -f "$out"/quilpen_* "$out"/quilpen-dbgsym_*
cp "$tmp"/quilpen_* "$tmp"/quilpen-dbgsym_* "$out"/
changes=$(ls "$out"/quilpen_*.changes)
echo "lintian $changes"
lintian --fail-on error,warning "$changes"
echo "Built: $(ls "$out"/quilpen_*.deb)"
