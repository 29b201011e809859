#!/bin/sh
# How many bytes quilpen sends the terminal for a small change: the main
# menu's clock, whose seconds digit changes once a second, watched for a few
# seconds after the menu is drawn.
#
#   sh bench/output.sh [seconds] [TERM]      (default 10 seconds, xterm-256color)
#
# Each clock tick is one write to the terminal; the characters that changed
# are the positions in which "hh:mm:ss" differs from the second before.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
SECONDS_=${1:-10}
TERM_=${2:-xterm-256color}
[ -x "$BIN" ] || { echo "output.sh: build $BIN first (make)" >&2; exit 1; }

exec python3 - "$BIN" "$SECONDS_" "$TERM_" <<'EOF'
import os, pty, select, signal, struct, sys, fcntl, termios, time, tempfile

binary, seconds, term = sys.argv[1], float(sys.argv[2]), sys.argv[3]
folder = tempfile.mkdtemp(prefix="quilpen-bench-")
pid, fd = pty.fork()
if pid == 0:
    os.chdir(folder)
    env = {"TERM": term, "LANG": "C.UTF-8", "HOME": folder, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    os.execve(binary, [binary], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

def read_for(until):
    chunks = []
    while time.time() < until:
        r, _, _ = select.select([fd], [], [], max(0.0, min(0.1, until - time.time())))
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            chunks.append((time.time(), data))
    return chunks

try:
    first = bytearray()
    deadline = time.time() + 5
    while b"MAIN MENU" not in first and time.time() < deadline:
        for _, d in read_for(time.time() + 0.1):
            first.extend(d)
    if b"MAIN MENU" not in first:
        sys.exit("output.sh: the main menu did not show")
    first.extend(b"".join(d for _, d in read_for(time.time() + 0.5)))
    chunks = read_for(time.time() + seconds)
    total = sum(len(d) for _, d in chunks)
    changed = 0
    previous = None
    for when, _ in chunks:
        now = time.strftime("%H:%M:%S", time.localtime(when))
        if previous is not None:
            changed += sum(1 for a, b in zip(previous, now) if a != b) or 1
        else:
            changed += 1
        previous = now
    ticks = len(chunks)
    if ticks == 0:
        sys.exit("output.sh: no clock tick came")
    print(f"full main menu: {len(first)} bytes")
    print(f"clock: {total} bytes in {ticks} ticks = {total / ticks:.1f} bytes per tick, "
          f"{total / changed:.1f} bytes per changed character  (TERM={term})")
    print("last tick:", repr(chunks[-1][1]))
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
