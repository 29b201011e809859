#!/bin/sh
# CI: the Debian package as a user gets it. From a clean clone of this
# commit the package is built (DEB_BUILD_OPTIONS=nocheck: CI runs every test
# itself) and lintian must find no error and no warning. Then, in a
# throwaway root (.ci/throwaway-root.sh: this machine seen through an
# overlay kept in memory), apt installs it, pulling in what it depends on;
# the installed quilpen is used in a pty and the installed quilpen-pdf
# renders a job; man finds both pages; then the package is purged and
# nothing it installed may be left. A quilpen the machine has installed is
# purged first in that root alone, and is afterwards as it was. Last, the
# reproducibility check (.ci/reproducible.sh).
#
# Needs root (apt-get, the overlay).
set -eu
cd "$(dirname "$0")/.."
here=$(pwd)
# What dpkg has of a quilpen package: nothing, or "not-installed", once purged.
known() {
  status=$(dpkg-query -W -f='${Status} ${Version}' quilpen 2>/dev/null) || return 1
  case $status in *not-installed*) return 1 ;; esac
}
export DEBIAN_FRONTEND=noninteractive

if [ "${1:-}" = --in-root ]; then
  # In the throwaway root: $2 holds the package built.
  out=$2
  files=$(mktemp)
  if known; then
    echo "package.sh: the machine's quilpen ($status) purged in the throwaway root"
    apt-get purge -y quilpen >/dev/null
  fi
  (cd "$out" && apt-get install -y ./quilpen_*.deb) ||
    (apt-get update && cd "$out" && apt-get install -y ./quilpen_*.deb)
  dpkg-query -L quilpen > "$files"
  echo "package.sh: installed $(dpkg-query -W -f='${Package} ${Version}' quilpen), $(wc -l < "$files") paths"

  python3 "$here/.ci/installed_session.py" /usr/bin
  # The installed quilpen --export runs the installed quilpen-export.
  exported=$(mktemp -d "${TMPDIR:-/tmp}/quilpen-ci-export.XXXXXX")
  printf 'Dear Ann,\r\n' > "$exported/LETTER.TXT"
  (cd "$exported" && /usr/bin/quilpen --export LETTER.TXT letter.odt && unzip -tq letter.odt)
  rm -rf "$exported"

  # Every page is found, and the package's own are among what man finds (a
  # copy that make install put under /usr/local may come first).
  man -w quilpen quilpen-pdf quilpen-export
  found=$(man -aw quilpen quilpen-pdf quilpen-export)
  for page in /usr/share/man/man1/quilpen.1.gz /usr/share/man/man1/quilpen-pdf.1.gz \
      /usr/share/man/man1/quilpen-export.1.gz; do
    grep -qxF "$page" "$files" || { echo "package.sh: the package has no $page" >&2; exit 1; }
    echo "$found" | grep -qxF "$page" || { echo "package.sh: man does not find $page" >&2; exit 1; }
  done

  apt-get purge -y quilpen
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
  done < "$files"
  [ "$left" = 0 ]
  echo "package.sh: purged, nothing left of $(wc -l < "$files") paths"
  exit 0
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quilpen-ci-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
before=none
if known; then
  before=$status
  dpkg --verify quilpen || { echo "package.sh: the installed quilpen differs from its package already" >&2; exit 1; }
fi

git clone -q --no-local . "$tmp/src"
git -C "$tmp/src" checkout -q --detach "$(git rev-parse HEAD)"
DEB_BUILD_OPTIONS=nocheck sh "$tmp/src/tools/deb.sh" "$tmp/out"

sh "$here/.ci/throwaway-root.sh" --bind "$here" --bind "$tmp" -- sh "$here/.ci/package.sh" --in-root "$tmp/out"

# The machine's own quilpen, or its absence, is as it was: the same state and
# version, and every file the same as its package's.
after=none
if known; then
  after=$status
  dpkg --verify quilpen || { echo "package.sh: the machine's quilpen was changed" >&2; exit 1; }
fi
if [ "$before" != "$after" ]; then
  echo "package.sh: the machine's quilpen was '$before' and is now '$after'" >&2
  exit 1
fi
echo "package.sh: the machine's quilpen as it was: $after"

sh "$here/.ci/reproducible.sh"
