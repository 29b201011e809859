#!/bin/sh
# The package builds reproducibly: this commit, cloned into two different
# folders and built twice, under another time zone, locale and umask the
# second time, gives byte-identical .deb files. dpkg takes SOURCE_DATE_EPOCH
# from debian/changelog; Debian's -ffile-prefix-map keeps the build folder
# out of the binaries.
#
#   sh .ci/reproducible.sh        prints both sha256sums; fails when they differ
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quilpen-repro.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
commit=$(git rev-parse HEAD)
export DEB_BUILD_OPTIONS=nocheck

build() {  # folder
  git clone -q --no-local . "$1/quilpen"
  git -C "$1/quilpen" checkout -q --detach "$commit"
  (cd "$1/quilpen" && TMPDIR="$1" sh tools/deb.sh "$1/out")
}
mkdir -p "$tmp/first" "$tmp/second/a/longer/path"
build "$tmp/first"
(umask 002 && export TZ=Pacific/Auckland LC_ALL=C.UTF-8 && build "$tmp/second/a/longer/path")

# The package and its debug symbols.
same=1
for deb in quilpen_ quilpen-dbgsym_; do
  one=$(ls "$tmp"/first/out/$deb*.deb)
  two=$(ls "$tmp"/second/a/longer/path/out/$deb*.deb)
  sha256sum "$one" "$two"
  cmp -s "$one" "$two" && continue
  same=0
  echo "reproducible.sh: the two builds of ${deb%_} differ:" >&2
  for f in "$one" "$two"; do
    mkdir "$f.x" && dpkg-deb -R "$f" "$f.x"
  done
  diff -r "$one.x" "$two.x" >&2 || true
done
[ "$same" = 1 ] || exit 1
echo "reproducible.sh: the two builds of $commit are the same"
