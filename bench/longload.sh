#!/bin/sh
# Opening files of long lines beside GNU nano, in the same run: 4 lines of
# 6 MB and 4 lines of 25 MB, each editor started on the file in a
# pseudo-terminal of 80x25 (TERM=xterm-256color; nano -I). Measured: spawn
# to the first moment the screen equals the settled one (as peers.sh times
# start-up), and the peak RSS (VmHWM); each run's ratio is Quilpen's over
# nano's in that run, the table gives the median of those. Runs alternate
# which editor goes first. Then a single line of 100 MB, which the loader
# refuses: Quilpen's peak and what it keeps resident afterwards, against a
# session that opened a small file.
#
#   sh bench/longload.sh [runs]          (default 3; QUILPEN=path to pick a binary)
#
# Needs about 400 MB free in the temporary folder. The measuring is
# bench/longload.py.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "longload.sh: build $BIN first (make)" >&2; exit 1; }
if ! command -v nano >/dev/null 2>&1 && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nano >/dev/null 2>&1 ||
    echo "longload.sh: could not install nano" >&2
fi
exec python3 bench/longload.py "$BIN" "${1:-3}"
