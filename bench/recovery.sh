#!/bin/sh
# What recovery copies cost: key latency (p50, p99) and processor time per
# typed character with copies on and with QUILPEN_RECOVERY=off, typing
# 2,000 characters into line 150 of a 300-line document; and the wake-ups
# while the editor waits with an unchanged and with a changed document.
# On and off type side by side in the same run, a key to each in turn, so
# that the machine's other work falls on both alike; the ratio is on / off.
# Each of the two answers every key before the other gets its next, so each
# types at half the pace of one editor alone: the copies (one every 1.5 s
# while typing goes on) come about twice as often per typed character.
#
#   sh bench/recovery.sh [runs]      (default 3)
#
# The measuring is bench/recovery.py (the pty and /proc in bench/ptybench.py).
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "recovery.sh: build $BIN first (make)" >&2; exit 1; }
exec python3 bench/recovery.py "$BIN" "${1:-3}"
