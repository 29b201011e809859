#!/bin/sh
# Quilpen beside the editors a user would pick instead -- GNU nano, vim
# (vim -u NONE -N) and mg -- in the same run, each in a pseudo-terminal of
# 80x25 with TERM=xterm-256color, the same text typed and the same file
# paged. Every measure is taken in RUNS fresh runs (default 3); the table
# shows the medians.
#
#   sh bench/peers.sh [runs]            QUILPEN=path/to/quilpen to pick a binary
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
#               opened in the middle (line 150) of a 300-line document; also
#               split into the characters but Enter and the Enters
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
# The last column is Quilpen's figure over the best peer's (the lowest),
# measured in the same run: below 1.0 Quilpen is ahead.
# The script and the editors run at a raised priority when allowed, so that
# other work on the machine disturbs every editor alike and as little as it can.
# Peers missing from the machine are installed with apt-get when we are root;
# a peer that cannot be installed is left out, and the table says so.
set -eu
cd "$(dirname "$0")/.."
RUNS=${1:-3}
BIN=$(realpath "${QUILPEN:-build/quilpen}" 2>/dev/null || true)
[ -n "$BIN" ] && [ -x "$BIN" ] || { echo "peers.sh: build quilpen first (make), or set QUILPEN" >&2; exit 1; }

missing=""
command -v nano >/dev/null 2>&1 || missing="$missing nano"
command -v vim >/dev/null 2>&1 || missing="$missing vim"
command -v mg >/dev/null 2>&1 || missing="$missing mg"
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

exec python3 - "$BIN" "$RUNS" "${PEERS:-quilpen nano vim mg}" <<'EOF'
import fcntl, os, pty, select, shutil, signal, statistics, struct, subprocess, sys, tempfile, termios, time

quilpen, runs, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3].split()
ROWS, COLS = 25, 80
TYPED_LINES = 300  # the document typed into: room for the new lines below the limit of 392
GOTO_LINE = 150    # its middle

# ---------------------------------------------------------------- the text --
def document(count=392):
    # Words drawn at random (the same every run) from a vocabulary large
    # enough that one screen of the text has little in common with the next:
    # a page change then costs what drawing a page costs, not what luck saves.
    words = ("the letter went out on monday and reached her by noon with a short note about "
             "garden rain plans summer roses beans children fence visit photographs week late "
             "window kitchen station morning evening friday parcel uncle aunt school train bread "
             "market harbour river bridge lamp chair story winter apples cellar ladder orchard "
             "meadow sheep copper kettle violin").split()
    state, lines = 12345, []
    for i in range(count):
        line = f"{i + 1:3d} "
        while True:
            state = (state * 1103515245 + 12345) % 2**31
            word = words[(state >> 8) % len(words)]
            if len(line) + len(word) > 56 + i % 8:
                break
            line += word + " "
        lines.append(line.rstrip())
    return "".join(l + "\r\n" for l in lines)

def prose(n=2000):
    words = ("Dear Ann, thank you for the letter and the photographs of the garden. "
             "We had rain all week, so the roses are late, but the beans are up and "
             "the children have planted sunflowers along the fence. Write soon and "
             "tell us when you can come for a visit in the summer.").split()
    out, line, i = [], "", 0
    while sum(map(len, out)) < n:
        word = words[i % len(words)]
        i += 1
        if len(line) + 1 + len(word) > 60:
            out.append(line + "\r")
            line = word
        else:
            line = word if not line else line + " " + word
    text = "".join(out) + line
    return text[:n]

# ------------------------------------------------ a small terminal emulator --
# Enough of xterm to know what the screen shows: cursor moves, erasing,
# scrolling regions, insert and delete, autowrap. Attributes are ignored.
class Screen:
    def __init__(self):
        self.cells = [[" "] * COLS for _ in range(ROWS)]
        self.r = self.c = 0
        self.top, self.bottom = 0, ROWS - 1
        self.wrap = False
        self.saved = (0, 0)
        self.last = " "
        self.state = "text"
        self.buf = b""
        self.utf = b""

    def text(self):
        return "\n".join("".join(row) for row in self.cells)

    def scroll_up(self, n=1):
        for _ in range(n):
            del self.cells[self.top]
            self.cells.insert(self.bottom, [" "] * COLS)

    def scroll_down(self, n=1):
        for _ in range(n):
            del self.cells[self.bottom]
            self.cells.insert(self.top, [" "] * COLS)

    def put(self, ch):
        if self.wrap:
            self.c = 0
            self.linefeed()
            self.wrap = False
        self.cells[self.r][self.c] = ch
        self.last = ch
        if self.c == COLS - 1:
            self.wrap = True
        else:
            self.c += 1

    def linefeed(self):
        if self.r == self.bottom:
            self.scroll_up()
        elif self.r < ROWS - 1:
            self.r += 1

    def feed(self, data):
        for b in data:
            if self.state == "text":
                if self.utf:
                    self.utf += bytes([b])
                    try:
                        ch = self.utf.decode()
                        self.utf = b""
                        self.put(ch)
                    except UnicodeDecodeError:
                        if len(self.utf) >= 4:
                            self.utf = b""
                    continue
                if b == 0x1B:
                    self.state, self.buf = "esc", b""
                elif b == 13:
                    self.c, self.wrap = 0, False
                elif b in (10, 11, 12):
                    self.linefeed()
                    self.wrap = False
                elif b == 8:
                    self.c, self.wrap = max(0, self.c - 1), False
                elif b == 9:
                    self.c = min(COLS - 1, (self.c // 8 + 1) * 8)
                elif b < 32 or b == 127:
                    pass
                elif b < 128:
                    self.put(chr(b))
                else:
                    self.utf = bytes([b])
            elif self.state == "esc":
                ch = chr(b)
                if ch == "[":
                    self.state, self.buf = "csi", b""
                elif ch == "]":
                    self.state = "osc"
                elif ch in "()*+":
                    self.state = "charset"
                else:
                    self.state = "text"
                    if ch == "7":
                        self.saved = (self.r, self.c)
                    elif ch == "8":
                        self.r, self.c = self.saved
                    elif ch == "M":
                        if self.r == self.top:
                            self.scroll_down()
                        elif self.r > 0:
                            self.r -= 1
                    elif ch == "D":
                        self.linefeed()
                    elif ch == "E":
                        self.c = 0
                        self.linefeed()
                    elif ch == "c":
                        self.__init__()
            elif self.state == "charset":
                self.state = "text"
            elif self.state == "osc":
                if b == 7:
                    self.state = "text"
                elif b == 0x1B:
                    self.state = "osc-esc"
            elif self.state == "osc-esc":
                self.state = "text"
            elif self.state == "csi":
                if 0x40 <= b <= 0x7E:
                    self.csi(self.buf.decode("latin-1"), chr(b))
                    self.state = "text"
                else:
                    self.buf += bytes([b])

    def csi(self, params, final):
        private = params[:1] in ("?", ">", "<", "=")
        if private:
            params = params[1:]
        try:
            args = [int(p) if p else 0 for p in params.split(";")] if params else []
        except ValueError:
            args = []
        def arg(i, default=1):
            return args[i] if len(args) > i and args[i] else default
        self.wrap = False
        if private:
            if final == "h" and 1049 in args:
                self.cells = [[" "] * COLS for _ in range(ROWS)]
            return
        if final in "Hf":
            self.r, self.c = min(ROWS, arg(0)) - 1, min(COLS, arg(1)) - 1
        elif final == "A":
            self.r = max(0, self.r - arg(0))
        elif final in "Be":
            self.r = min(ROWS - 1, self.r + arg(0))
        elif final in "Ca":
            self.c = min(COLS - 1, self.c + arg(0))
        elif final == "D":
            self.c = max(0, self.c - arg(0))
        elif final == "E":
            self.r, self.c = min(ROWS - 1, self.r + arg(0)), 0
        elif final == "F":
            self.r, self.c = max(0, self.r - arg(0)), 0
        elif final in "G`":
            self.c = min(COLS, arg(0)) - 1
        elif final == "d":
            self.r = min(ROWS, arg(0)) - 1
        elif final == "J":
            mode = arg(0, 0)
            if mode == 0:
                self.cells[self.r][self.c:] = [" "] * (COLS - self.c)
                for r in range(self.r + 1, ROWS):
                    self.cells[r] = [" "] * COLS
            elif mode == 1:
                self.cells[self.r][: self.c + 1] = [" "] * (self.c + 1)
                for r in range(self.r):
                    self.cells[r] = [" "] * COLS
            else:
                self.cells = [[" "] * COLS for _ in range(ROWS)]
        elif final == "K":
            mode = arg(0, 0)
            if mode == 0:
                self.cells[self.r][self.c:] = [" "] * (COLS - self.c)
            elif mode == 1:
                self.cells[self.r][: self.c + 1] = [" "] * (self.c + 1)
            else:
                self.cells[self.r] = [" "] * COLS
        elif final == "X":
            n = min(arg(0), COLS - self.c)
            self.cells[self.r][self.c : self.c + n] = [" "] * n
        elif final == "P":
            n = min(arg(0), COLS - self.c)
            row = self.cells[self.r]
            del row[self.c : self.c + n]
            row.extend([" "] * n)
        elif final == "@":
            n = min(arg(0), COLS - self.c)
            row = self.cells[self.r]
            row[self.c : self.c] = [" "] * n
            del row[COLS:]
        elif final in "LM" and self.top <= self.r <= self.bottom:
            saved = self.top
            self.top = self.r
            (self.scroll_down if final == "L" else self.scroll_up)(min(arg(0), self.bottom - self.r + 1))
            self.top = saved
        elif final == "S":
            self.scroll_up(arg(0))
        elif final == "T":
            self.scroll_down(arg(0))
        elif final == "r":
            self.top, self.bottom = arg(0) - 1, min(ROWS, arg(1, ROWS)) - 1
            if self.top >= self.bottom:
                self.top, self.bottom = 0, ROWS - 1
            self.r = self.c = 0
        elif final == "b":
            for _ in range(arg(0)):
                self.put(self.last)
        elif final == "s":
            self.saved = (self.r, self.c)
        elif final == "u":
            self.r, self.c = self.saved

# --------------------------------------------------------- one editor, live --
def fresh(folder):
    # Whatever an editor left behind when it was killed (vim's swap file would
    # make the next vim stop and ask) goes before the next one starts.
    for name in os.listdir(folder):
        if name != "DOC.TXT":
            path = os.path.join(folder, name)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)

class Session:
    def __init__(self, argv, folder, env_extra=None):
        fresh(folder)
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": folder,
               "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "ESCDELAY": "25"}
        env.update(env_extra or {})
        self.spawned = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            if EDITOR_CPU is not None:
                os.sched_setaffinity(0, {EDITOR_CPU})
            os.chdir(folder)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.execvpe(argv[0], argv, env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.screen = Screen()
        self.chunks = []  # (time, bytes) as read
        self.total = 0

    def read(self, timeout):
        r, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not r:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return b""
        now = time.perf_counter()
        self.chunks.append((now, data))
        self.screen.feed(data)
        self.total += len(data)
        return data

    def settle(self, quiet=0.3, most=5.0):
        """Reads until nothing comes for `quiet` seconds; returns the bytes."""
        end = time.perf_counter() + most
        got = 0
        last = time.perf_counter()
        while time.perf_counter() < end:
            data = self.read(min(quiet, end - time.perf_counter()))
            if data:
                got += len(data)
                last = time.perf_counter()
            elif time.perf_counter() - last >= quiet:
                break
        return got

    def wait_for(self, text, most=5.0):
        end = time.perf_counter() + most
        while text not in self.screen.text():
            if time.perf_counter() >= end:
                raise RuntimeError(f"waited for {text!r}; the screen shows:\n{self.screen.text()}")
            self.read(end - time.perf_counter())

    def send(self, keys):
        os.write(self.fd, keys.encode("latin-1") if isinstance(keys, str) else keys)

    def keys(self, seq, quiet=0.05):
        for k in seq:
            self.send(k)
            self.settle(quiet)

    def cpu_ns(self):
        try:
            with open(f"/proc/{self.pid}/schedstat") as f:
                return int(f.read().split()[0])
        except OSError:
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) * 1_000_000_000 // os.sysconf("SC_CLK_TCK")

    def status(self, key):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)

# ------------------------------------------------------------- the editors --
PGDN = "\x1b[6~"

class Editor:
    """How to start each editor and bring it to the same places."""
    def __init__(self, name, argv_empty, argv_file, ready, open_mid, quiet_start=0.5):
        self.name, self.argv_empty, self.argv_file = name, argv_empty, argv_file
        self.ready, self.open_mid = ready, open_mid

def quilpen_load(s):
    s.wait_for("MAIN MENU")
    s.send("2")
    s.wait_for("To get a File")
    s.send("DOC.TXT\r")
    s.wait_for("F7 MISC MENU")
    s.settle(0.3)

def quilpen_mid(s):
    quilpen_load(s)
    # PgDn six times: line 133 on row 2; Down seventeen times: line 150.
    s.keys([PGDN] * 6 + ["\x1b[B"] * 17 + ["\x1b[F", "\r"])

def nano_mid(s):
    s.wait_for("^X")
    s.settle(0.3)
    s.keys(["\x1f", f"{GOTO_LINE}\r", "\x05", "\r"])  # ^_ go to line, ^E end, Enter

def vim_mid(s):
    s.settle(0.5)
    s.keys([f"{GOTO_LINE}G", "o"])

def mg_mid(s):
    s.settle(0.5)
    s.keys(["\x1bg", f"{GOTO_LINE}\r", "\x05", "\r"])  # M-g goto-line, C-e, RET

EDITORS = {
    "quilpen": dict(empty=[quilpen], file=[quilpen], mid=quilpen_mid, load=quilpen_load),
    "nano": dict(empty=["nano", "-I"], file=["nano", "-I", "DOC.TXT"], mid=nano_mid, load=lambda s: (s.wait_for("^X"), s.settle(0.3))),
    "vim": dict(empty=["vim", "-u", "NONE", "-N"], file=["vim", "-u", "NONE", "-N", "DOC.TXT"], mid=vim_mid, load=lambda s: s.settle(0.5)),
    "mg": dict(empty=["mg"], file=["mg", "DOC.TXT"], mid=mg_mid, load=lambda s: s.settle(0.5)),
}

# ------------------------------------------------------------ the measures --
def masked(text):
    # The clocks on screen tick while we watch; digits do not make a screen new.
    return "".join("#" if ch.isdigit() else ch for ch in text)

def startup(name, folder, argv=None):
    s = Session(argv or EDITORS[name]["empty"], folder)
    try:
        s.settle(quiet=0.7, most=5.0)
        final = masked(s.screen.text())
        replay = Screen()
        for t, data in s.chunks:
            replay.feed(data)
            if masked(replay.text()) == final:
                return (t - s.spawned) * 1000
        return float("nan")
    finally:
        s.close()

def page(name, folder):
    s = Session(EDITORS[name]["file"], folder)
    try:
        EDITORS[name]["load"](s)
        s.settle(0.3)
        before = s.total
        s.send(PGDN)
        s.settle(0.3)
        return s.total - before
    finally:
        s.close()

def typing(name, folder, text):
    s = Session(EDITORS[name]["file"], folder)
    try:
        EDITORS[name]["mid"](s)
        s.settle(0.3)
        before, cpu0 = s.total, s.cpu_ns()
        lat, missed = [], 0
        enter_bytes = 0
        for ch in text:
            sent = time.perf_counter()
            at = s.total
            s.send(ch)
            first = None
            # The answer: the first byte, then whatever follows within 5 ms.
            while True:
                wait = 1.0 if first is None else 0.005
                n = len(s.chunks)
                if not s.read(wait):
                    break
                if first is None:
                    first = s.chunks[n][0]
            if ch == "\r":
                enter_bytes += s.total - at
            if first is not None:
                lat.append((first - sent) * 1000)
            else:
                missed += 1
                if missed >= 20:
                    raise RuntimeError(f"{name} does not answer typed keys; the screen shows:\n{s.screen.text()}")
        out = s.total - before
        cpu = s.cpu_ns() - cpu0
        hwm = s.status("VmHWM")
        seen = text.replace("\r", "")[-30:].split()[-1]
        if seen not in s.screen.text():
            print(f"  ({name}: the typed text is not on the screen; the numbers may not mean much)", file=sys.stderr)
        lat.sort()
        p = lambda q: lat[min(len(lat) - 1, int(q * len(lat)))] if lat else float("nan")
        enters = text.count("\r")
        return dict(bytes_per_char=out / len(text), bytes_per_letter=(out - enter_bytes) / (len(text) - enters),
                    bytes_per_enter=enter_bytes / max(1, enters), p50=p(0.50), p99=p(0.99), cpu_us=cpu / 1000 / len(text),
                    hwm_kb=hwm, answered=len(lat))
    finally:
        s.close()

def idle(name, folder, where):
    s = Session(EDITORS[name]["empty" if where == "menu" else "file"], folder)
    try:
        if where == "menu":
            s.wait_for("MAIN MENU")
        else:
            EDITORS[name]["load"](s)
        s.settle(1.0, most=3.0)
        cpu0, vol0, bytes0, t0 = s.cpu_ns(), s.status("voluntary_ctxt_switches"), s.total, time.perf_counter()
        end = t0 + 10.0
        while time.perf_counter() < end:
            s.read(end - time.perf_counter())
        dt = time.perf_counter() - t0
        cpu1, vol1 = s.cpu_ns(), s.status("voluntary_ctxt_switches")
        return dict(cpu_pct=(cpu1 - cpu0) / 1e9 / dt * 100, wakeups=(vol1 - vol0) / dt,
                    bytes_per_s=(s.total - bytes0) / dt)
    finally:
        s.close()

# Counting system calls: strace -c attached to the running editor, the
# counts summed at the end (strace writes the table when it is interrupted).
class Strace:
    def __init__(self, pid):
        self.out = tempfile.mktemp(prefix="quilpen-peers-strace-")
        self.proc = subprocess.Popen(["strace", "-c", "-f", "-o", self.out, "-p", str(pid)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Attached once strace says so; only then do the counts cover what follows.
        line = self.proc.stderr.readline()
        if b"attached" not in line:
            raise RuntimeError(f"strace could not attach: {line!r}")

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait()
        total = None
        with open(self.out) as f:
            for line in f:
                fields = line.split()
                if fields and fields[-1] == "total":
                    # % time, seconds, usecs/call, calls, errors (left empty when none), "total"
                    total = int(fields[3])
        os.unlink(self.out)
        return total

def syscalls_per_key(name, folder, text):
    s = Session(EDITORS[name]["file"], folder)
    try:
        EDITORS[name]["mid"](s)
        s.settle(0.3)
        tracer = Strace(s.pid)
        s.settle(0.2)
        for ch in text:
            s.send(ch)
            first = True
            while s.read(1.0 if first else 0.005):
                first = False
        calls = tracer.stop()
        return calls / len(text) if calls is not None else float("nan")
    finally:
        s.close()

def syscalls_per_tick(folder, seconds=5.0):
    s = Session(EDITORS["quilpen"]["empty"], folder)
    try:
        s.wait_for("MAIN MENU")
        s.settle(1.0, most=3.0)
        tracer = Strace(s.pid)
        t0 = time.perf_counter()
        end = t0 + seconds
        while time.perf_counter() < end:
            s.read(end - time.perf_counter())
        calls = tracer.stop()
        return calls / (time.perf_counter() - t0) if calls is not None else float("nan")
    finally:
        s.close()

# -------------------------------------------------------------------- run --
# Other work on the machine shows most in the start-up times and the p99
# latencies. Every editor gets the same shelter from it: this script and the
# editors it starts run ahead of ordinary processes when we may raise our
# priority.
EDITOR_CPU = None  # a core number to pin the editors to (None: the scheduler's choice)
try:
    os.nice(-10)
except OSError:
    pass
present = [n for n in wanted if n == "quilpen" or shutil.which(EDITORS[n]["empty"][0])]
for n in wanted:
    if n not in present:
        print(f"peers.sh: {n} is not installed; left out", file=sys.stderr)

HAVE_STRACE = shutil.which("strace") is not None
if not HAVE_STRACE:
    print("peers.sh: strace is not installed; the system call counts are left out", file=sys.stderr)
folder = tempfile.mkdtemp(prefix="quilpen-peers-")
doc = document()
text = prose()
results = {n: [] for n in present}
floor = []  # a program that writes one byte: what spawning in a pty costs this script
try:
    for run in range(runs):
        floor.append(startup("", folder, ["/bin/echo", "x"]))
        for name in present:
            with open(os.path.join(folder, "DOC.TXT"), "w", newline="") as f:
                f.write(doc)
            r = dict(startup_ms=startup(name, folder), page_bytes=page(name, folder))
            with open(os.path.join(folder, "DOC.TXT"), "w", newline="") as f:
                f.write(document(TYPED_LINES))
            r.update(typing(name, folder, text))
            if HAVE_STRACE:
                r["calls_per_key"] = syscalls_per_key(name, folder, text[:200])
            i = idle(name, folder, "editor")
            r["idle_cpu"], r["idle_wake"] = i["cpu_pct"], i["wakeups"]
            if name == "quilpen":
                m = idle(name, folder, "menu")
                r["menu_cpu"], r["menu_wake"] = m["cpu_pct"], m["wakeups"]
                if HAVE_STRACE:
                    r["calls_per_tick"] = syscalls_per_tick(folder)
            results[name].append(r)
            print(f"run {run + 1} {name}: " + ", ".join(f"{k} {v:.4g}" for k, v in r.items()), file=sys.stderr)
finally:
    shutil.rmtree(folder, ignore_errors=True)

def med(name, key):
    vals = [r[key] for r in results[name] if key in r]
    return statistics.median(vals) if vals else None

rows = [("start-up (ms)", "startup_ms", "{:.1f}"), ("bytes per typed char", "bytes_per_char", "{:.2f}"),
        ("  of which: per character but Enter", "bytes_per_letter", "{:.2f}"),
        ("  of which: per Enter (a new line mid-document)", "bytes_per_enter", "{:.0f}"),
        ("bytes for a PgDn", "page_bytes", "{:.0f}"), ("key latency p50 (ms)", "p50", "{:.3f}"),
        ("key latency p99 (ms)", "p99", "{:.3f}"), ("CPU per typed char (us)", "cpu_us", "{:.1f}"),
        ("idle CPU, editor (%)", "idle_cpu", "{:.3f}"), ("wake-ups/s, editor", "idle_wake", "{:.1f}"),
        ("idle CPU, main menu (%)", "menu_cpu", "{:.3f}"), ("wake-ups/s, main menu", "menu_wake", "{:.1f}"),
        ("peak RSS (kB)", "hwm_kb", "{:.0f}"), ("system calls per typed char", "calls_per_key", "{:.1f}"),
        ("system calls per clock tick (main menu)", "calls_per_tick", "{:.1f}")]
print(f"\nMedians of {runs} run(s), 80x25 pty, TERM=xterm-256color; spawning /bin/echo in the pty"
      f" takes {statistics.median(floor):.1f} ms of each start-up\n")
peers = [n for n in present if n != "quilpen"]
print("| measure | " + " | ".join(present) + " | Quilpen / best peer |")
print("|---|" + "---|" * (len(present) + 1))
for label, key, fmt in rows:
    cells = []
    for n in present:
        v = med(n, key)
        cells.append("-" if v is None else fmt.format(v))
    # Lower is better for every measure: the best peer has the lowest figure.
    ours = med("quilpen", key) if "quilpen" in present else None
    theirs = [v for v in (med(n, key) for n in peers) if v is not None]
    ratio = "-"
    if ours is not None and theirs:
        best = min(theirs)
        ratio = "{:.2f}".format(ours / best) if best > 0 else ("1.00" if ours == 0 else "inf")
    print(f"| {label} | " + " | ".join(cells) + f" | {ratio} |")
EOF
