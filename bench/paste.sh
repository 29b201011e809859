#!/bin/sh
# A paste of 5,000 characters (about 85 lines of prose) into a 100-line
# document: the time from its first byte written to its last line on the
# screen, and the processor time it took, bracketed (the terminal's
# bracketed paste: one change, drawn once) against the same characters sent
# as keys (a terminal that does not bracket), in the same run, runs
# alternating. Goal: the bracketed paste on screen within 100 ms.
#
#   sh bench/paste.sh [runs] [characters]      (default 5 runs of 5000)
#
# The program runs in a pseudo-terminal of 80x25 with TERM=xterm-256color.
# CPU time is /proc/PID/schedstat. The measuring is bench/paste.py.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "paste.sh: build $BIN first (make)" >&2; exit 1; }
exec python3 bench/paste.py "$BIN" "${1:-5}" "${2:-5000}"
