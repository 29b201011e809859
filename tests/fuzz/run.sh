#!/bin/sh
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer, UBSan)
# and runs every target for N seconds, all at once, each on its own corpus
# under build-fuzz/corpus/. Exits non-zero when a target finds a crash; the
# input that crashed is left in build-fuzz/crashes/.
#
#   sh tests/fuzz/run.sh [seconds]        (default 60)
#   FUZZ_TARGETS="fuzz_load" sh tests/fuzz/run.sh 600    only these targets
set -eu
cd "$(dirname "$0")/../.."
SECONDS_EACH=${1:-60}
B=build-fuzz
JOBS=$(nproc 2>/dev/null || echo 2)

# clang and its libFuzzer runtime, installed when missing and we are root.
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q "ok installed"; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends clang libclang-rt-dev >/dev/null 2>&1 ||
      { apt-get update >/dev/null 2>&1 && apt-get install -y --no-install-recommends clang libclang-rt-dev >/dev/null 2>&1; } || true
  fi
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
[ -f $B/CMakeCache.txt ] || cmake -S . -B $B -DQUILPEN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
TARGETS=${FUZZ_TARGETS:-$(cd tests/fuzz && ls fuzz_*.cpp | sed -e 's/\.cpp$//' -e '/^fuzz_tool$/d')}
mkdir -p $B/logs
# shellcheck disable=SC2086
if ! cmake --build $B -j "$JOBS" --target fuzz_tool $TARGETS >$B/logs/build.log 2>&1; then
  cat $B/logs/build.log >&2
  exit 1
fi

mkdir -p $B/corpus $B/crashes $B/logs
# The targets' drives live here, on a memory file system when there is one;
# a target stopped by a crash leaves its folder behind, so start clean.
TMPDIR=$B/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && TMPDIR=/dev/shm/quilpen-fuzz-$(id -u)-$(pwd | cksum | cut -d" " -f1)
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
export TMPDIR
rm -rf $B/seeds && $B/fuzz/fuzz_tool seeds $B/seeds

# The key target's inputs are token streams: a few thousand keys go a long
# way. The load target must reach a megabyte of one line.
max_len() {
  case $1 in
    fuzz_load) echo 1100000 ;;
    fuzz_printer) echo 65536 ;;
    *) echo 2048 ;;
  esac
}

pids=""
for t in $TARGETS; do
  mkdir -p $B/corpus/$t
  seeds=$B/seeds/$t
  [ -d "$seeds" ] || seeds=""
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    $B/fuzz/$t -max_total_time="$SECONDS_EACH" -max_len="$(max_len $t)" -timeout=20 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix=$B/crashes/$t- $B/corpus/$t $seeds >$B/logs/$t.log 2>&1 &
  pids="$pids $!:$t"
done

status=0
for entry in $pids; do
  pid=${entry%%:*}
  t=${entry#*:}
  if wait "$pid"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' $B/logs/$t.log)
    echo "fuzz: $t: ${runs:-?} runs in ${SECONDS_EACH}s, no crash"
  else
    status=1
    echo "fuzz: $t FOUND A CRASH (log: $B/logs/$t.log)" >&2
    grep -E 'ERROR|quilpen fuzz|SUMMARY|Test unit written' $B/logs/$t.log | head -20 >&2 || true
  fi
done
exit $status
