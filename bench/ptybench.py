"""What the pty benchmarks share: a program started in a pseudo-terminal of
80x25 in a folder of its own, its output read and kept (with the time each
chunk came) and fed to a small terminal emulator, and its processor time,
wake-ups and memory read from /proc. Nothing is asked of the program itself.

Used by bench/peers.py, bench/idle.py, bench/output.py and tools/hotpath.py.
"""
import fcntl, os, pty, select, shutil, signal, struct, termios, time

ROWS, COLS = 25, 80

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

# ------------------------------------------------------- one program, live --
def masked(text):
    # The clocks on screen tick while we watch; digits do not make a screen new.
    return "".join("#" if ch.isdigit() else ch for ch in text)


def fresh(folder, keep=()):
    # Whatever a program left behind when it was killed (vim's swap file would
    # make the next vim stop and ask) goes before the next one starts.
    for name in os.listdir(folder):
        if name not in keep:
            path = os.path.join(folder, name)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)

def environment(folder, term="xterm-256color", extra=None):
    """The whole environment the program gets: nothing of ours leaks in."""
    env = {"TERM": term, "LANG": "C.UTF-8", "HOME": folder, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update(extra or {})
    return env

class Session:
    """argv started in a pty of ROWS x COLS with `env` as its whole
    environment, in `folder` emptied first of all but the names in `keep`.
    `cpu` pins the program to that core (None: the scheduler's choice).
    `clock` stamps each chunk read (perf_counter for intervals; time.time
    where the wall-clock time of a chunk is wanted)."""

    def __init__(self, argv, folder, env, keep=(), cpu=None, clock=time.perf_counter):
        fresh(folder, keep)
        self.clock = clock
        self.spawned = clock()
        pid, fd = pty.fork()
        if pid == 0:
            if cpu is not None:
                os.sched_setaffinity(0, {cpu})
            os.chdir(folder)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.execvpe(argv[0], argv, env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.screen = Screen()
        self.chunks = []  # (time, bytes) as read
        self.output = bytearray()  # every byte read, in order
        self.total = 0
        self.ended = False  # the pty was closed at the other end: the program is gone

    def read(self, timeout):
        if self.ended:
            return b""
        r, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not r:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            self.ended = True
            return b""
        now = self.clock()
        self.chunks.append((now, data))
        self.output += data
        self.screen.feed(data)
        self.total += len(data)
        return data

    def drain(self, seconds):
        """Reads whatever comes for `seconds`; returns the (time, bytes) chunks."""
        first = len(self.chunks)
        end = time.perf_counter() + seconds
        while time.perf_counter() < end and not self.ended:
            self.read(end - time.perf_counter())
        return self.chunks[first:]

    def settle(self, quiet=0.3, most=5.0):
        """Reads until nothing comes for `quiet` seconds; returns the bytes."""
        end = time.perf_counter() + most
        got = 0
        last = time.perf_counter()
        while time.perf_counter() < end and not self.ended:
            data = self.read(min(quiet, end - time.perf_counter()))
            if data:
                got += len(data)
                last = time.perf_counter()
            elif time.perf_counter() - last >= quiet:
                break
        return got

    def wait_for(self, text, most=5.0, raw=False):
        """Reads until `text` is on the screen (raw: anywhere in the bytes
        sent, for terminals the emulator does not know)."""
        end = time.perf_counter() + most
        seen = (lambda: text.encode() in self.output) if raw else (lambda: text in self.screen.text())
        while not seen():
            if time.perf_counter() >= end or self.ended:
                raise RuntimeError(f"waited for {text!r}; the screen shows:\n{self.screen.text()}")
            self.read(end - time.perf_counter())

    def settled_ms(self):
        """Spawn to the first moment the screen, replayed as a terminal
        showed it, equals the screen now (ms), digits masked; NaN when it
        never did."""
        final = masked(self.screen.text())
        replay = Screen()
        for t, data in self.chunks:
            replay.feed(data)
            if masked(replay.text()) == final:
                return (t - self.spawned) * 1000
        return float("nan")

    def send(self, keys):
        os.write(self.fd, keys.encode("latin-1") if isinstance(keys, str) else keys)

    def keys(self, seq, quiet=0.05):
        for k in seq:
            self.send(k)
            self.settle(quiet)

    def cpu_ticks(self):
        """utime + stime from /proc/PID/stat, in clock ticks (SC_CLK_TCK a second)."""
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # fields 14 and 15

    def cpu_ns(self):
        # Every thread's (an editor such as micro does its work in threads
        # of its own; /proc/PID/schedstat alone is the first thread's).
        try:
            total = 0
            for task in os.listdir(f"/proc/{self.pid}/task"):
                try:
                    with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                        total += int(f.read().split()[0])
                except OSError:
                    pass  # a thread that ended meanwhile
            return total
        except OSError:
            return self.cpu_ticks() * 1_000_000_000 // os.sysconf("SC_CLK_TCK")

    def status(self, key):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def close(self, sig=signal.SIGKILL):
        try:
            os.kill(self.pid, sig)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)

# ------------------------------------------------------------- key latency --
def timed_typing(s, text):
    """Types `text` one key at a time, each once the answer to the one before
    has come (its first byte, then whatever follows within 5 ms). Returns
    the latencies (ms, key written to first byte of the answer), the bytes
    the Enters drew and the keys no answer came to."""
    lat, missed, enter_bytes = [], 0, 0
    for ch in text:
        sent = time.perf_counter()
        at = s.total
        s.send(ch)
        first = None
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
                raise RuntimeError(f"typed keys get no answer; the screen shows:\n{s.screen.text()}")
    return lat, enter_bytes, missed

def quantile(sorted_values, q):
    return sorted_values[min(len(sorted_values) - 1, int(q * len(sorted_values)))] if sorted_values else float("nan")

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
