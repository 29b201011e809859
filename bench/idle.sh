#!/bin/sh
# What quilpen costs while it waits: processor time and wake-ups over a few
# seconds at the main menu (where the clock ticks) or, with --editor, in the
# editor (where nothing should run at all until a key comes).
#
#   sh bench/idle.sh [--editor] [seconds]      (default 10 seconds)
#
# The program runs in a pseudo-terminal of 80x25 with TERM=xterm-256color.
# CPU time is utime + stime from /proc/PID/stat, wake-ups the voluntary
# context switches from /proc/PID/status. The measuring is bench/idle.py
# (the pty and /proc parts in bench/ptybench.py).
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
WHERE=menu
if [ "$1" = "--editor" ]; then WHERE=editor; shift; fi
SECONDS_=${1:-10}
[ -x "$BIN" ] || { echo "idle.sh: build $BIN first (make)" >&2; exit 1; }

exec python3 bench/idle.py "$BIN" "$WHERE" "$SECONDS_"
