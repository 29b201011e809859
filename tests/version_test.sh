#!/bin/sh
# The program has one version, CMake's project version: the two programs
# print it, the Debian changelog's latest entry carries it and each man
# page's title names its major.minor (what the main menu shows, which the
# screen tests check cell for cell).
#
#   sh tests/version_test.sh VERSION QUILPEN QUILPEN_PDF
set -u
version=$1 quilpen=$2 pdf=$3
cd "$(dirname "$0")/.."
failed=0
expect() {  # what, got, wanted
  if [ "$2" = "$3" ]; then
    echo "ok: $1: $2"
  else
    echo "FAILED: $1: \"$2\", not \"$3\""
    failed=1
  fi
}
short=${version%.*}

expect "quilpen --version" "$("$quilpen" --version)" "quilpen $version"
expect "quilpen-pdf --version" "$("$pdf" --version)" "quilpen-pdf $version"
# "quilpen (5.4.0) unstable; urgency=medium": a native package has no revision.
expect "debian/changelog" "$(sed -n '1s/^quilpen (\([^)]*\)).*/\1/p' debian/changelog)" "$version"
for page in doc/quilpen.1 doc/quilpen-pdf.1 doc/quilpen-export.1; do
  expect "$page" "$(sed -n 's/^\.TH [^"]*"[^"]*" "\([^"]*\)".*/\1/p' "$page")" "Quilpen $short"
done
exit "$failed"
