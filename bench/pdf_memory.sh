#!/bin/sh
# quilpen-pdf's peak memory for jobs of 1 MB, 100 MB and 1 GB: pages of
# 56 lines of 75 characters with italic runs, streamed on its standard input,
# the PDF to /dev/null. The memory should stay flat: the last column is each
# peak over the 1 MB job's, measured in the same run.
#
#   sh bench/pdf_memory.sh [build/quilpen-pdf] [sizes in MB, default "1 100 1024"]
set -eu
pdf=${1:-build/quilpen-pdf}
sizes=${2:-1 100 1024}
[ -x "$pdf" ] || { echo "no $pdf: build first (make)" >&2; exit 1; }
job() {
  python3 - "$1" <<'PY'
import sys
want = int(sys.argv[1]) * 1024 * 1024
line = b"  \x1b5Line of a long report, with a \x1b4few words in italics\x1b5 and the rest in roman"
page = b"\x1b@\x1b2\x1bCB\r\n\r\n\r\n" + b"".join(line + b" %02d\r\n" % i for i in range(56)) + b"\f"
out = sys.stdout.buffer
sent = 0
while sent < want:
    chunk = page * 64
    out.write(chunk[: want - sent])
    sent += min(len(chunk), want - sent)
PY
}
base=""
printf '%-8s %10s %10s %12s %8s\n' "job" "pages" "seconds" "peak RSS KB" "vs 1 MB"
for mb in $sizes; do
  stats=$(mktemp)
  start=$(date +%s.%N)
  job "$mb" | /usr/bin/time -f '%M' -o "$stats" "$pdf" - - > /dev/null
  end=$(date +%s.%N)
  peak=$(tail -1 "$stats")
  rm -f "$stats"
  pages=$(( mb * 1024 * 1024 / $(python3 -c 'print(len(b"\x1b@\x1b2\x1bCB\r\n\r\n\r\n") + 56 * (len(b"  \x1b5Line of a long report, with a \x1b4few words in italics\x1b5 and the rest in roman") + 5) + 1)') ))
  [ -n "$base" ] || base=$peak
  awk -v mb="$mb" -v pages="$pages" -v s="$start" -v e="$end" -v peak="$peak" -v base="$base" \
    'BEGIN { printf "%-8s %10s %10.1f %12s %8.2f\n", mb " MB", pages, e - s, peak, peak / base }' 
done
