#!/bin/sh
# What a full state folder costs: Quilpen started on a 300-line DOC.TXT with
# an empty state folder and with 300 texts kept aside (about 6 MB, as 300
# QUITs with unsaved typing leave them), in the same run, runs alternating
# which goes first. Measured: spawn to the first moment the screen equals the
# settled one (as peers.sh times start-up) and the peak RSS (VmHWM) then;
# and, after one letter typed and QUIT (which keeps the text aside and names
# it in the listing), the peak RSS of the whole run. Each run's ratio is the
# kept folder's over the empty one's; the table gives the median of those.
#
#   sh bench/statefolder.sh [runs] [texts]   (default 10 and 300; QUILPEN=path)
#
# The measuring is bench/statefolder.py (the pty in bench/ptybench.py).
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "statefolder.sh: build $BIN first (make)" >&2; exit 1; }
# GNU time reads the peak RSS of the whole run as the editor ends.
if [ ! -x /usr/bin/time ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time >/dev/null 2>&1 ||
    echo "statefolder.sh: could not install time" >&2
fi
exec python3 bench/statefolder.py "$BIN" "${1:-10}" "${2:-300}"
