#!/bin/sh
# How many bytes quilpen sends the terminal for a small change: the main
# menu's clock, whose seconds digit changes once a second, watched for a few
# seconds after the menu is drawn.
#
#   sh bench/output.sh [seconds] [TERM]      (default 10 seconds, xterm-256color)
#
# Each clock tick is one write to the terminal; the characters that changed
# are the positions in which "hh:mm:ss" differs from the second before.
# The measuring is bench/output.py (the pty parts in bench/ptybench.py).
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
SECONDS_=${1:-10}
TERM_=${2:-xterm-256color}
[ -x "$BIN" ] || { echo "output.sh: build $BIN first (make)" >&2; exit 1; }

exec python3 bench/output.py "$BIN" "$SECONDS_" "$TERM_"
