#!/bin/sh
# A 392-line document printed to CUPS beside the spool folder: a private
# scheduler (tests/e2e/private-cupsd.sh) with one queue, then
# bench_print_pdf with cups:Bench. Goal: under 300 ms a job, accepted.
#
#   sh bench/print_cups.sh [runs] [build dir]
set -eu
runs=${1:-20}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'sh "$here/tests/e2e/private-cupsd.sh" stop "$dir"; rm -rf "$dir"' EXIT
CUPS_SERVER=$(sh "$here/tests/e2e/private-cupsd.sh" start "$dir" Bench)
export CUPS_SERVER
"$build/bench/bench_print_pdf" "$runs" cups:Bench
echo "  jobs that reached the queue's device: $(ls "$dir/jobs" | grep -c '\.pdf$')"
