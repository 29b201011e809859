#!/bin/sh
# What recovery copies cost: key latency (p50, p99) and processor time per
# typed character with copies on and with QUILPEN_RECOVERY=off, typing
# 2,000 characters into line 150 of a 300-line document; and the wake-ups
# while the editor waits with an unchanged and with a changed document.
# On and off type at the same time in the same run, each at one editor's
# pace in a thread of its own, so that the machine's other work falls on
# both alike; the ratio is on / off.
#
#   sh bench/recovery.sh [runs] [MB]      (default 3; MB: line 10 holds a line
#                                         of that many megabytes, and 300
#                                         characters are typed)
#
# The measuring is bench/recovery.py (the pty and /proc in bench/ptybench.py).
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "recovery.sh: build $BIN first (make)" >&2; exit 1; }
exec python3 bench/recovery.py "$BIN" "${1:-3}" "${2:-0}"
