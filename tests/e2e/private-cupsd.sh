#!/bin/sh
# A CUPS scheduler of its own, for tests and benchmarks: its own
# configuration, socket and spool under DIR, and one queue whose device
# copies each job (and its title) into DIR/jobs.
#   private-cupsd.sh start DIR QUEUE   prints the socket for CUPS_SERVER
#   private-cupsd.sh stop DIR
# Nothing of the system's own scheduler is used or touched.
set -eu
what=$1 dir=$2
case $what in
stop)
  [ -f "$dir/cupsd.pid" ] || exit 0
  pid=$(cat "$dir/cupsd.pid")
  kill "$pid" 2>/dev/null || true
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/cupsd.pid"
  exit 0 ;;
start) queue=$3 ;;
*) echo "usage: private-cupsd.sh start DIR QUEUE | stop DIR" >&2; exit 2 ;;
esac

command -v cupsd >/dev/null 2>&1 || [ -x /usr/sbin/cupsd ] || { echo "no cupsd on this machine" >&2; exit 3; }
PATH=$PATH:/usr/sbin:/sbin
mkdir -p "$dir/conf" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp" "$dir/bin/backend" "$dir/jobs"
chmod 755 "$dir"
chmod 1777 "$dir/jobs" "$dir/tmp"
cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ServerBin $dir/bin
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF
# The system's filters and helpers, with a backend of our own beside them.
for d in /usr/lib/cups/*; do
  [ "$(basename "$d")" = backend ] || ln -sf "$d" "$dir/bin/"
done
cat > "$dir/bin/backend/capture" <<'BACKEND'
#!/bin/sh
# capture:FOLDER - copies the job and its title into FOLDER.
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Quilpen test capture"'; exit 0; fi
folder=${DEVICE_URI#capture:}
printf '%s' "$3" > "$folder/job-$1.title"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$folder/job-$1.part" || exit 1
mv "$folder/job-$1.part" "$folder/job-$1.pdf"
BACKEND
# Owned by us and readable by no one else: the scheduler runs it as us.
chmod 700 "$dir/bin/backend/capture"

cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"
export CUPS_SERVER="$dir/cups.sock"
i=0
until lpstat -r >/dev/null 2>&1; do
  if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || [ $i -ge 200 ]; then
    echo "cupsd did not start:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -5 >&2
    sh "$0" stop "$dir"
    exit 3
  fi
  sleep 0.05
  i=$((i + 1))
done
lpadmin -p "$queue" -E -v "capture:$dir/jobs" -m raw >/dev/null 2>&1 || lpadmin -p "$queue" -E -v "capture:$dir/jobs"
echo "$dir/cups.sock"
