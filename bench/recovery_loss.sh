#!/bin/sh
# Typing lost to kill -9: Quilpen is killed at a random moment while keys
# come at a steady pace (10 a second), and the recovery copy it leaves is
# read back; the seconds of typing it does not hold, for each kill, then
# the most and the median. The copy is brought up to date after a pause of
# 0.5 s and never lags more than 1.5 s behind while typing goes on.
#
#   sh bench/recovery_loss.sh [kills]      (default 20)
#
# The measuring is bench/recovery_loss.py (the pty in bench/ptybench.py).
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "recovery_loss.sh: build $BIN first (make)" >&2; exit 1; }
exec python3 bench/recovery_loss.py "$BIN" "${1:-20}"
