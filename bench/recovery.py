"""What recovery copies cost (bench/recovery.sh describes it; run that).

    python3 bench/recovery.py QUILPEN RUNS [MB]
"""
import os, shutil, statistics, sys, tempfile, threading

from ptybench import Session, document, environment, prose, quantile, timed_typing

binary, runs = sys.argv[1], int(sys.argv[2])
# MB: line 10 of the document holds a line of that many megabytes, and 300
# characters are typed (at line 150, as ever) in place of 2,000.
long_mb = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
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
    s.wait_for("F7 MISC MENU", most=30.0)
    s.settle(0.3)
    return s

def copies():
    where = os.path.join(state, "quilpen")
    return [n for n in os.listdir(where) if n.endswith(".copy")] if os.path.isdir(where) else []

def typing(text):
    # The two settings type the same text at the same time, each in a thread
    # of its own at one editor's pace, so that whatever else the machine
    # does meanwhile falls on both alike.
    sessions = {True: spawn(True, where_on), False: spawn(False, where_off)}
    try:
        for s in sessions.values():
            s.keys([PGDN] * 6 + [DOWN] * 17 + [END, "\r"])  # a new line after line 150
            s.settle(0.3)
        start = threading.Barrier(2)
        out, failed = {}, []

        def run(recovery):
            s = sessions[recovery]
            try:
                start.wait()
                cpu0 = s.cpu_ns()
                lat, _, _ = timed_typing(s, text)
                cpu = s.cpu_ns() - cpu0
                lat.sort()
                out[recovery] = dict(p50=quantile(lat, 0.50), p99=quantile(lat, 0.99), cpu_us=cpu / 1000 / len(text))
            except Exception as e:  # noqa: BLE001 -- said by the main thread
                failed.append(e)

        threads = [threading.Thread(target=run, args=(k,)) for k in (True, False)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if failed:
            raise failed[0]
        for s in sessions.values():
            s.drain(1.0)
        if not copies():
            sys.exit("recovery.sh: no recovery copy was written while typing")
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
            lines = document(300).split("\r\n")
            if long_mb > 0:
                words = (lines[9] + " ") * (int(long_mb * 1e6) // (len(lines[9]) + 1) + 1)
                lines[9] = words[: int(long_mb * 1e6)].rstrip()
            f.write("\r\n".join(lines))
    text = prose(300 if long_mb > 0 else 2000)
    on, off = [], []
    for i in range(runs):
        a, b = typing(text)
        on.append(a)
        off.append(b)
    med = lambda rs, k: statistics.median(r[k] for r in rs)
    holding = f" holding a line of {long_mb:g} MB" if long_mb > 0 else ""
    print(f"typing {len(text)} characters into a 300-line document{holding}, medians of {runs} runs each:")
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
