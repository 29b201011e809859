"""What the undo history costs (bench/undo.sh describes it; run that).

    python3 bench/undo.py QUILPEN RUNS CHARACTERS
"""
import os, shutil, signal, statistics, sys, tempfile, time

from ptybench import Session, environment, document, prose

binary, runs, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
CTRL_R, CTRL_Z, PGDN = "\x12", "\x1a", "\033[6~"


# Both on one core, the same for every run, so that they meet the same caches and clock.
CORE = sorted(os.sched_getaffinity(0))[-1]


def start(folder, steps):
    extra = {} if steps is None else {"QUILPEN_UNDO_STEPS": str(steps)}
    s = Session([binary, "DOC.TXT"], folder, environment(folder, extra=extra), keep=("DOC.TXT",), cpu=CORE)
    s.wait_for("F1 HELP")
    s.settle(0.3)
    return s


def answered(s):
    # The answer to one key: its first byte, then whatever follows at once.
    if not s.read(1.0):
        return False
    while s.read(0.002):
        pass
    return True


def typing(folder, steps, text):
    s = start(folder, steps)
    try:
        s.send(PGDN * 6)  # into the middle of the text: an Enter moves the lines below
        s.settle(0.3)
        cpu0 = s.cpu_ns()
        missed = 0
        for ch in text:
            s.send(ch)
            if not answered(s):
                missed += 1
                if missed > 20:
                    raise RuntimeError("quilpen does not answer typed keys:\n" + s.screen.text())
        cpu = s.cpu_ns() - cpu0
        return cpu / 1000 / len(text), s.status("VmHWM")
    finally:
        s.close(signal.SIGKILL)


def full_history(folder):
    """VmRSS and VmHWM once 1,000 typed words are kept, and once replaces of
    every line have filled the 8 MB bound."""
    s = start(folder, None)
    try:
        base = s.status("VmRSS")
        # A word and a blank, then Home: one step each, and never a wrap.
        words = ["aa \033[H" if i % 2 == 0 else "bb \033[H" for i in range(1100)]
        for i in range(0, len(words), 20):
            s.send("".join(words[i:i + 20]))
            s.settle(0.05)
        s.settle(0.5)
        steps_rss, steps_hwm = s.status("VmRSS"), s.status("VmHWM")
        for i in range(60):
            a, b = ("e", "E") if i % 2 == 0 else ("E", "e")
            s.send(CTRL_R)
            s.wait_for("Replace: ")
            s.send(a + "\r")
            s.wait_for("With: ")
            s.send(b + "\r")
            s.wait_for("Replaced")
            s.send("\x01")  # ends the notice
            s.wait_for("F1 HELP")
        s.settle(0.5)
        cap_rss, cap_hwm = s.status("VmRSS"), s.status("VmHWM")
        s.send(CTRL_Z * 80)
        s.settle(1.0)
        return base, steps_rss, steps_hwm, cap_rss, cap_hwm
    finally:
        s.close(signal.SIGKILL)


folder = tempfile.mkdtemp(prefix="quilpen-bench-")
try:
    with open(os.path.join(folder, "DOC.TXT"), "w", newline="") as f:
        f.write(document(392))
    text = prose(count)[:count]
    on, off = [], []
    t0 = time.perf_counter()
    for r in range(runs):
        # Alternating, so that the machine's other work falls on both alike.
        off.append(typing(folder, 0, text))
        on.append(typing(folder, None, text))
    print(f"  (typing measured in {time.perf_counter() - t0:.0f} s)", file=sys.stderr)
    cpu_on = statistics.median(x[0] for x in on)
    cpu_off = statistics.median(x[0] for x in off)
    pairs = statistics.median(a[0] / b[0] for a, b in zip(on, off))
    hwm_on = statistics.median(x[1] for x in on)
    hwm_off = statistics.median(x[1] for x in off)
    print(f"typing {len(text)} characters (Enters {text.count(chr(13))}) on a 392-line document, "
          f"medians of {runs} runs:")
    print(f"  CPU per typed character: history on {cpu_on:.1f} us, off {cpu_off:.1f} us, "
          f"ratio {cpu_on / cpu_off:.3f} (goal <= 1.1); median of the runs' own ratios {pairs:.3f}")
    print(f"  peak RSS: history on {hwm_on} kB, off {hwm_off} kB, ratio {hwm_on / hwm_off:.3f}")
    t0 = time.perf_counter()
    base, steps_rss, steps_hwm, cap_rss, cap_hwm = full_history(folder)
    print(f"  (full history measured in {time.perf_counter() - t0:.0f} s)", file=sys.stderr)
    print(f"full history: RSS {base} kB at the start; {steps_rss} kB (peak {steps_hwm} kB) with 1,000 "
          f"typed words kept; {cap_rss} kB (peak {cap_hwm} kB) with replaces of every line up to the 8 MB bound")
finally:
    shutil.rmtree(folder, ignore_errors=True)
