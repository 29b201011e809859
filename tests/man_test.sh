#!/bin/sh
# Every man page reads without a warning from groff: a line that starts
# with a dot is a request, so ".html, ..." in running text is a macro
# nobody defined, and lintian refuses the package for it.
#
#   sh tests/man_test.sh
set -u
cd "$(dirname "$0")/.."
failed=0
for page in doc/*.1; do
  said=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  if [ -n "$said" ]; then
    echo "FAILED: $page:"
    echo "$said"
    failed=1
  else
    echo "ok: $page"
  fi
done
exit $failed
