"""What recovery copies cost (bench/recovery.sh describes it; run that).

    python3 bench/recovery.py QUILPEN RUNS
"""
import os, shutil, statistics, sys, tempfile, time

from ptybench import Session, document, environment, prose, quantile

binary, runs = sys.argv[1], int(sys.argv[2])
PGDN, DOWN, END = "\x1b[6~", "\x1b[B", "\x1bOF"
folder = tempfile.mkdtemp(prefix="quilpen-bench-")
where_on, where_off = os.path.join(folder, "on"), os.path.join(folder, "off")
state = os.path.join(where_on, "state")

def spawn(recovery, where):
    # The state folder lies in the emptied folder: no copy of a run before
    # is there to be offered.
    extra = {"LC_ALL": "C.UTF-8", "ESCDELAY": "25", "XDG_STATE_HOME": state}
    if not recovery:
        extra["QUILPEN_RECOVERY"] = "off"
    s = Session([binary, "DOC.TXT"], where, environment(where, extra=extra), keep=("DOC.TXT",))
    s.wait_for("F7 MISC MENU")
    s.settle(0.3)
    return s

def copies():
    where = os.path.join(state, "quilpen")
    return [n for n in os.listdir(where) if n.endswith(".copy")] if os.path.isdir(where) else []

def answer(s, ch):
    # One key, once the answer to the one before has come (as timed_typing
    # types): the latency in ms, or None when no answer came.
    sent = time.perf_counter()
    s.send(ch)
    first = None
    while True:
        n = len(s.chunks)
        if not s.read(1.0 if first is None else 0.005):
            break
        if first is None:
            first = s.chunks[n][0]
    return None if first is None else (first - sent) * 1000

def typing(text):
    # The two settings type the same text side by side, a key to each in
    # turn (which of them first alternates), so that whatever else the
    # machine does meanwhile falls on both alike.
    sessions = {True: spawn(True, where_on), False: spawn(False, where_off)}
    try:
        for s in sessions.values():
            s.keys([PGDN] * 6 + [DOWN] * 17 + [END, "\r"])  # a new line after line 150
            s.settle(0.3)
        cpu0 = {k: s.cpu_ns() for k, s in sessions.items()}
        lat = {True: [], False: []}
        missed = 0
        for i, ch in enumerate(text):
            for recovery in ((True, False) if i % 2 == 0 else (False, True)):
                ms = answer(sessions[recovery], ch)
                if ms is None:
                    missed += 1
                    if missed >= 20:
                        raise RuntimeError("typed keys get no answer")
                else:
                    lat[recovery].append(ms)
        cpu = {k: s.cpu_ns() - cpu0[k] for k, s in sessions.items()}
        for s in sessions.values():
            s.drain(1.0)
        if not copies():
            sys.exit("recovery.sh: no recovery copy was written while typing")
        out = {}
        for k in (True, False):
            lat[k].sort()
            out[k] = dict(p50=quantile(lat[k], 0.50), p99=quantile(lat[k], 0.99), cpu_us=cpu[k] / 1000 / len(text))
        return out[True], out[False]
    finally:
        for s in sessions.values():
            s.close()

def idle(changed, seconds=10.0):
    s = spawn(True, where_on)
    try:
        if changed:
            s.send("x")
            s.drain(2.0)  # the copy is written within the first second
            if not copies():
                sys.exit("recovery.sh: the changed document has no copy")
        s.drain(1.0)
        vol0, cpu0 = s.status("voluntary_ctxt_switches"), s.cpu_ns()
        s.drain(seconds)
        vol1, cpu1 = s.status("voluntary_ctxt_switches"), s.cpu_ns()
        return dict(wakeups=(vol1 - vol0) / seconds, cpu_ms=(cpu1 - cpu0) / 1e6)
    finally:
        s.close()

try:
    for where in (where_on, where_off):
        os.makedirs(where, exist_ok=True)
        with open(os.path.join(where, "DOC.TXT"), "w", newline="") as f:
            f.write(document(300))
    text = prose(2000)
    on, off = [], []
    for i in range(runs):
        a, b = typing(text)
        on.append(a)
        off.append(b)
    med = lambda rs, k: statistics.median(r[k] for r in rs)
    print(f"typing 2000 characters into a 300-line document, medians of {runs} runs each:")
    # The ratio of the medians, and the median of each pair's own ratio:
    # the two runs of a pair share the machine's load of that moment.
    print(f"{'measure':28} {'copies on':>10} {'copies off':>10} {'on/off':>7} {'pairs':>6}")
    for label, key in (("key latency p50 (ms)", "p50"), ("key latency p99 (ms)", "p99"),
                       ("CPU per typed char (us)", "cpu_us")):
        a, b = med(on, key), med(off, key)
        runs_on = " ".join(f"{r[key]:.3f}" for r in on)
        runs_off = " ".join(f"{r[key]:.3f}" for r in off)
        pairs = statistics.median(x[key] / y[key] for x, y in zip(on, off))
        print(f"{label:28} {a:10.3f} {b:10.3f} {a / b:7.2f} {pairs:6.2f}   (on: {runs_on}; off: {runs_off})")
    for changed in (False, True):
        r = idle(changed)
        what = "changed (copy written)" if changed else "unchanged"
        print(f"idle in the editor, {what:22}: {r['wakeups']:.1f} wake-ups/s, {r['cpu_ms']:.1f} ms CPU in 10 s")
finally:
    shutil.rmtree(folder, ignore_errors=True)
