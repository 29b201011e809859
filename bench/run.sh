#!/bin/sh
# Every benchmark there is: the programs built from bench/*.cpp (each with
# its defaults), then the scripts bench/*.sh, the comparison with the other
# editors (peers.sh, some minutes) last. `make bench` runs this.
#
#   sh bench/run.sh [--no-peers]
set -u
cd "$(dirname "$0")/.."
status=0
for prog in build/bench/bench_*; do
  [ -x "$prog" ] || continue
  echo "== $prog"
  "$prog" || { status=1; echo "bench: $prog failed" >&2; }
  echo
done
for script in bench/*.sh; do
  case $script in
    bench/run.sh|bench/peers.sh) continue ;;
  esac
  echo "== $script"
  sh "$script" || { status=1; echo "bench: $script failed" >&2; }
  echo
done
if [ "${1:-}" != "--no-peers" ] && [ -f bench/peers.sh ]; then
  echo "== bench/peers.sh"
  sh bench/peers.sh || { status=1; echo "bench: bench/peers.sh failed" >&2; }
fi
exit $status
