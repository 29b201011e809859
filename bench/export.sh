#!/bin/sh
# quilpen --export of a full document (392 lines: seven pages of wrapped
# paragraphs with italics, centred headings and empty lines) to each form,
# spawn to exit, beside pandoc writing the same form from the same text in
# the same runs (goal: under 100 ms a form).
#
#   sh bench/export.sh [runs]      (default 20)
#
# The measuring is bench/export.py.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
RUNS=${1:-20}
[ -x "$BIN" ] || { echo "export.sh: build $BIN first (make)" >&2; exit 1; }
command -v pandoc >/dev/null || { echo "export.sh: pandoc is the peer: apt-get install pandoc" >&2; exit 1; }

exec python3 bench/export.py "$BIN" "$RUNS"
