"""Quilpen beside nano, vim, mg and micro: the measures and the table that
bench/peers.sh describes (run that; it finds the binary and the peers).

    python3 bench/peers.py QUILPEN RUNS "quilpen nano vim mg micro"
"""
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

from ptybench import Session, document, environment, prose, quantile, timed_typing

quilpen, runs, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3].split()
# QUILPEN_BESIDE: a second Quilpen binary (the packaged one, say), measured in
# the same runs as the first and shown in a column of its own, with its
# figures over the first's.
beside = os.environ.get("QUILPEN_BESIDE")
TYPED_LINES = 300  # the document typed into: room for the new lines below the limit of 392
GOTO_LINE = 150    # its middle

# --------------------------------------------------------- one editor, live --
EDITOR_CPU = None  # a core number to pin the editors to (None: the scheduler's choice)

def spawn(argv, folder):
    # Every editor the same environment; the document stays between them.
    env = environment(folder, extra={"LC_ALL": "C.UTF-8", "ESCDELAY": "25"})
    return Session(argv, folder, env, keep=("DOC.TXT",), cpu=EDITOR_CPU)

# ------------------------------------------------------------- the editors --
PGDN = "\x1b[6~"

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
    # M-x goto-line (mg has no M-g), C-e, RET
    s.keys(["\x1bx", "goto-line\r", f"{GOTO_LINE}\r", "\x05", "\r"])

def micro_mid(s):
    s.settle(0.5)
    s.keys(["\x0c", f"{GOTO_LINE}\r", "\x1b[F", "\r"])  # Ctrl+L jump to line, End, Enter

def at_new_line(s):
    # Each line of the document starts with its number: the cursor stands
    # on a new, empty line just below line GOTO_LINE (micro numbers the
    # rows it shows, which leaves a number on the new line).
    r = s.screen.r
    here = "".join(s.screen.cells[r]).strip()
    above = "".join(s.screen.cells[r - 1]).strip() if r > 0 else ""
    return (here == "" or here.isdigit()) and above.startswith(f"{GOTO_LINE} ")

EDITORS = {
    "quilpen": dict(empty=[quilpen], file=[quilpen], mid=quilpen_mid, load=quilpen_load),
    "nano": dict(empty=["nano", "-I"], file=["nano", "-I", "DOC.TXT"], mid=nano_mid, load=lambda s: (s.wait_for("^X"), s.settle(0.3))),
    "vim": dict(empty=["vim", "-u", "NONE", "-N"], file=["vim", "-u", "NONE", "-N", "DOC.TXT"], mid=vim_mid, load=lambda s: s.settle(0.5)),
    "mg": dict(empty=["mg"], file=["mg", "DOC.TXT"], mid=mg_mid, load=lambda s: s.settle(0.5)),
    "micro": dict(empty=["micro"], file=["micro", "DOC.TXT"], mid=micro_mid, load=lambda s: s.settle(0.5)),
}
if beside:
    EDITORS[beside] = dict(EDITORS["quilpen"], empty=[beside], file=[beside])
    wanted.insert(wanted.index("quilpen") + 1 if "quilpen" in wanted else 0, beside)
QUILPENS = {"quilpen", beside}

# ------------------------------------------------------------ the measures --
def startup(name, folder, argv=None):
    s = spawn(argv or EDITORS[name]["empty"], folder)
    try:
        s.settle(quiet=0.7, most=5.0)
        return s.settled_ms()
    finally:
        s.close()

def page(name, folder):
    s = spawn(EDITORS[name]["file"], folder)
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
    s = spawn(EDITORS[name]["file"], folder)
    try:
        EDITORS[name]["mid"](s)
        s.settle(0.3)
        if not at_new_line(s):
            raise RuntimeError(f"{name}: not on a new line below line {GOTO_LINE}; the screen shows:\n{s.screen.text()}")
        before, cpu0 = s.total, s.cpu_ns()
        try:
            lat, enter_bytes, _ = timed_typing(s, text)
        except RuntimeError as e:
            raise RuntimeError(f"{name}: {e}")
        out = s.total - before
        cpu = s.cpu_ns() - cpu0
        hwm = s.status("VmHWM")
        seen = text.replace("\r", "")[-30:].split()[-1]
        if seen not in s.screen.text():
            print(f"  ({name}: the typed text is not on the screen; the numbers may not mean much)", file=sys.stderr)
        lat.sort()
        p = lambda q: quantile(lat, q)
        enters = text.count("\r")
        return dict(bytes_per_char=out / len(text), bytes_per_letter=(out - enter_bytes) / (len(text) - enters),
                    bytes_per_enter=enter_bytes / max(1, enters), p50=p(0.50), p99=p(0.99), cpu_us=cpu / 1000 / len(text),
                    hwm_kb=hwm, answered=len(lat))
    finally:
        s.close()

def idle(name, folder, where):
    s = spawn(EDITORS[name]["empty" if where == "menu" else "file"], folder)
    try:
        if where == "menu":
            s.wait_for("MAIN MENU")
        else:
            EDITORS[name]["load"](s)
        s.settle(1.0, most=3.0)
        cpu0, vol0, bytes0, t0 = s.cpu_ns(), s.status("voluntary_ctxt_switches"), s.total, time.perf_counter()
        s.drain(10.0)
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
    s = spawn(EDITORS[name]["file"], folder)
    try:
        EDITORS[name]["mid"](s)
        s.settle(0.3)
        if not at_new_line(s):
            raise RuntimeError(f"{name}: not on a new line below line {GOTO_LINE}; the screen shows:\n{s.screen.text()}")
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

def syscalls_per_tick(name, folder, seconds=5.0):
    s = spawn(EDITORS[name]["empty"], folder)
    try:
        s.wait_for("MAIN MENU")
        s.settle(1.0, most=3.0)
        tracer = Strace(s.pid)
        t0 = time.perf_counter()
        s.drain(seconds)
        calls = tracer.stop()
        return calls / (time.perf_counter() - t0) if calls is not None else float("nan")
    finally:
        s.close()

# -------------------------------------------------------------------- run --
# Other work on the machine shows most in the start-up times and the p99
# latencies. Every editor gets the same shelter from it: this script and the
# editors it starts run ahead of ordinary processes when we may raise our
# priority.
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
            if name in QUILPENS:
                m = idle(name, folder, "menu")
                r["menu_cpu"], r["menu_wake"] = m["cpu_pct"], m["wakeups"]
                if HAVE_STRACE:
                    r["calls_per_tick"] = syscalls_per_tick(name, folder)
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
      f" takes {statistics.median(floor):.1f} ms of each start-up")
print("Ratios are paired: each run's Quilpen figure over each peer's in the same run, the median of those;"
      " the best peer's is the highest of them\n")
peers = [n for n in present if n not in QUILPENS]
compare = beside in present and "quilpen" in present

def paired(ours, theirs, key):
    # The median over the runs of ours / theirs in the same run.
    pairs = []
    for a, b in zip(results[ours], results[theirs]):
        if key in a and key in b:
            pairs.append(a[key] / b[key] if b[key] > 0 else (1.0 if a[key] == 0 else float("inf")))
    return statistics.median(pairs) if pairs else None

print("| measure | " + " | ".join(present) + " | Quilpen / best peer |" + (" beside / quilpen |" if compare else ""))
print("|---|" + "---|" * (len(present) + 1 + compare))
for label, key, fmt in rows:
    cells = []
    for n in present:
        v = med(n, key)
        cells.append("-" if v is None else fmt.format(v))
    # Lower is better for every measure: the best peer is the one Quilpen's
    # figure is highest against.
    ratios = [r for r in (paired("quilpen", n, key) for n in peers) if r is not None] if "quilpen" in present else []
    ratio = "{:.2f}".format(max(ratios)) if ratios else "-"
    if compare:
        b = paired(beside, "quilpen", key)
        ratio += " | " + ("-" if b is None else "{:.2f}".format(b))
    print(f"| {label} | " + " | ".join(cells) + f" | {ratio} |")
