#!/bin/sh
# What the undo history costs: processor time per typed character and peak
# memory with the history on (QUILPEN_UNDO_STEPS unset: 1000 steps) against
# off (QUILPEN_UNDO_STEPS=0), in the same run, runs alternating; then the
# memory of a full history (1,000 steps; and the 8 MB bound reached).
#
#   sh bench/undo.sh [runs] [characters]      (default 3 runs of 1000)
#
# The program runs in a pseudo-terminal of 80x25 with TERM=xterm-256color on
# a 392-line document, each character typed after the answer to the last.
# CPU time is /proc/PID/schedstat, memory VmHWM and VmRSS from
# /proc/PID/status. The measuring is bench/undo.py.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "undo.sh: build $BIN first (make)" >&2; exit 1; }
exec python3 bench/undo.py "$BIN" "${1:-3}" "${2:-1000}"
