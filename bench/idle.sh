#!/bin/sh
# What quilpen costs while it waits: processor time and wake-ups over a few
# seconds at the main menu (where the clock ticks) or, with --editor, in the
# editor (where nothing should run at all until a key comes).
#
#   sh bench/idle.sh [--editor] [seconds]      (default 10 seconds)
#
# The program runs in a pseudo-terminal of 80x25 with TERM=xterm-256color.
# CPU time is utime + stime from /proc/PID/stat, wake-ups the voluntary
# context switches from /proc/PID/status.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
WHERE=menu
if [ "$1" = "--editor" ]; then WHERE=editor; shift; fi
SECONDS_=${1:-10}
[ -x "$BIN" ] || { echo "idle.sh: build $BIN first (make)" >&2; exit 1; }

exec python3 - "$BIN" "$WHERE" "$SECONDS_" <<'EOF'
import os, pty, select, signal, struct, sys, fcntl, termios, time, tempfile

binary, where, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
folder = tempfile.mkdtemp(prefix="quilpen-bench-")
pid, fd = pty.fork()
if pid == 0:
    os.chdir(folder)
    env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "HOME": folder, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    os.execve(binary, [binary], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
out = bytearray()

def pump(until, stop=None):
    while time.time() < until:
        r, _, _ = select.select([fd], [], [], max(0.0, min(0.1, until - time.time())))
        if r:
            try:
                out.extend(os.read(fd, 65536))
            except OSError:
                return False
            if stop and stop in out:
                return True
    return stop is None

def ticks_and_switches():
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = int(fields[11]) + int(fields[12])  # utime, stime (fields 14, 15)
    vol = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                vol = int(line.split()[1])
    return cpu, vol

try:
    if not pump(time.time() + 5, b"MAIN MENU"):
        sys.exit("idle.sh: the main menu did not show")
    if where == "editor":
        os.write(fd, b"1")
        pump(time.time() + 5, b"Name your file")
        os.write(fd, b"BENCH.TXT\r")
        pump(time.time() + 5, b"SET THE MARGINS")
        os.write(fd, b"\r\r")
        pump(time.time() + 5, b"L---+")
    pump(time.time() + 1.0)  # let it settle
    hz = os.sysconf("SC_CLK_TCK")
    cpu0, vol0 = ticks_and_switches()
    t0 = time.time()
    pump(t0 + seconds)
    cpu1, vol1 = ticks_and_switches()
    elapsed = time.time() - t0
    share = (cpu1 - cpu0) / hz / elapsed * 100
    wakeups = (vol1 - vol0) / elapsed
    place = "main menu" if where == "menu" else "editor"
    print(f"idle CPU: {share:.2f}% of one core, {wakeups:.1f} wake-ups/s  ({place}, {elapsed:.0f} s, "
          f"{cpu1 - cpu0} clock ticks of {1000 // hz} ms)")
finally:
    try:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
    except OSError:
        pass
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))
    os.rmdir(folder)
EOF
