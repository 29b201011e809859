#!/bin/sh
# Quilpen beside the editors a user would pick instead -- GNU nano, vim
# (vim -u NONE -N), mg and micro -- in the same run, each in a pseudo-terminal of
# 80x25 with TERM=xterm-256color, the same text typed and the same file
# paged. Every measure is taken in RUNS fresh runs (default 3); the table
# shows the medians.
#
#   sh bench/peers.sh [runs]            QUILPEN=path/to/quilpen to pick a binary
#   QUILPEN_BESIDE=/usr/bin/quilpen sh bench/peers.sh   a second binary in the same runs
#   PEERS="quilpen nano" sh bench/peers.sh 1       only these editors
#
# Measures (all read from the pty and from /proc, nothing from the editors):
#   start-up    spawn to the first complete screen: the first moment the
#               screen, as a terminal would show it, equals the settled one
#               (the time /bin/echo takes to its first byte is given as well:
#               what the spawn itself costs, in every editor's figure)
#   bytes/char  output bytes per typed character: 2,000 characters of prose
#               (lines of up to 60, each ended by Enter), one at a time, each
#               after the answer to the one before, typed into a new line
#               opened in the middle (line 150) of a 300-line document (each
#               editor's go-to-line: mg M-x goto-line, micro Ctrl+L; where it
#               stands is checked on the screen before typing); also split
#               into the characters but Enter and the Enters
#   page        output bytes of one PgDn from the top of a 392-line document
#   p50, p99    per-key latency: key written to the first byte of the answer
#   CPU/char    processor time of the editor per typed character
#   idle        processor share and wake-ups per second over 10 s of waiting
#               (Quilpen at its main menu, where a clock runs, and in the
#               editor; the others in the editor)
#   peak RSS    the editor's VmHWM after the typing
#   calls/key   system calls per typed character: strace -c attached to the
#               editor while 200 characters of the same prose are typed the
#               same way (each after the answer to the one before)
#   calls/tick  system calls per second at Quilpen's main menu, whose clock
#               ticks once a second (strace -c over 5 s)
# The last column is Quilpen's figure over the best peer's, paired: each
# run's Quilpen figure over each peer's in the same run, the median of
# those, and of the peers the one Quilpen is furthest behind (the highest):
# below 1.0 Quilpen is ahead. A second binary's column is paired the same way.
# The script and the editors run at a raised priority when allowed, so that
# other work on the machine disturbs every editor alike and as little as it can.
# Peers missing from the machine are installed with apt-get when we are root;
# a peer that cannot be installed is left out, and the table says so.
# The measuring is bench/peers.py; the pty and /proc parts it shares with the
# other scripts are bench/ptybench.py.
set -eu
cd "$(dirname "$0")/.."
RUNS=${1:-3}
BIN=$(realpath "${QUILPEN:-build/quilpen}" 2>/dev/null || true)
[ -n "$BIN" ] && [ -x "$BIN" ] || { echo "peers.sh: build quilpen first (make), or set QUILPEN" >&2; exit 1; }
if [ -n "${QUILPEN_BESIDE:-}" ]; then
  QUILPEN_BESIDE=$(realpath "$QUILPEN_BESIDE")
  [ -x "$QUILPEN_BESIDE" ] || { echo "peers.sh: QUILPEN_BESIDE: $QUILPEN_BESIDE is not a program" >&2; exit 1; }
  export QUILPEN_BESIDE
fi

missing=""
command -v nano >/dev/null 2>&1 || missing="$missing nano"
command -v vim >/dev/null 2>&1 || missing="$missing vim"
command -v mg >/dev/null 2>&1 || missing="$missing mg"
command -v micro >/dev/null 2>&1 || missing="$missing micro"
command -v strace >/dev/null 2>&1 || missing="$missing strace"
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "peers.sh: installing$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing >/dev/null 2>&1 ||
      { apt-get update >/dev/null 2>&1 && apt-get install -y --no-install-recommends $missing >/dev/null 2>&1; } ||
      echo "peers.sh: could not install$missing" >&2
  else
    echo "peers.sh: not root: cannot install$missing" >&2
  fi
fi

exec python3 bench/peers.py "$BIN" "$RUNS" "${PEERS:-quilpen nano vim mg micro}"
