#!/bin/sh
# Ctrl+F through long lines beside mg, in the same run: a word found at the
# very end of a 1 MB line, of a 10 MB line and of 392 short lines, each
# editor started on the file in a pseudo-terminal of 80x25
# (TERM=xterm-256color), the search asked for from the first line (mg:
# M-x search-forward, mg's search that is not incremental, as Ctrl+F is
# not). Measured: from the Enter that starts the search to the last byte
# of the answer; each run's ratio is Quilpen's over mg's in that run, the table gives the
# median of those. Runs alternate which editor goes first.
#
#   sh bench/find.sh [runs]          (default 5; QUILPEN=path to pick a binary)
#   QUILPEN_BESIDE=path sh bench/find.sh   a second binary in the same runs
#
# The measuring is bench/find.py.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "find.sh: build $BIN first (make)" >&2; exit 1; }
if ! command -v mg >/dev/null 2>&1 && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mg >/dev/null 2>&1 ||
    echo "find.sh: could not install mg" >&2
fi
exec python3 bench/find.py "$BIN" "${1:-5}"
