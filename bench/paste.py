"""What a paste costs (bench/paste.sh describes it; run that).

    python3 bench/paste.py QUILPEN RUNS CHARACTERS
"""
import os, select, shutil, signal, statistics, sys, tempfile, time

from ptybench import Session, environment, document, prose

binary, runs, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
MARK = "ENDOFPASTE"
CORE = sorted(os.sched_getaffinity(0))[-1]


def write_all(s, data):
    # The pty takes a few kB at a time: write on as the program reads,
    # reading its answer meanwhile so that neither side waits on the other.
    while data:
        _, w, _ = select.select([], [s.fd], [], 1.0)
        if w:
            data = data[os.write(s.fd, data):]
        s.read(0)


def once(folder, text, bracketed):
    s = Session([binary, "DOC.TXT"], folder, environment(folder), keep=("DOC.TXT",), cpu=CORE)
    try:
        s.wait_for("F1 HELP")
        s.settle(0.3)
        data = text.encode()
        if bracketed:
            data = b"\033[200~" + data + b"\033[201~"
        cpu0 = s.cpu_ns()
        t0 = time.perf_counter()
        write_all(s, data)
        s.wait_for(MARK, most=60.0)
        shown = time.perf_counter() - t0
        s.settle(0.2)
        return shown * 1000, (s.cpu_ns() - cpu0) / 1e6
    finally:
        s.close(signal.SIGKILL)


folder = tempfile.mkdtemp(prefix="quilpen-bench-")
try:
    with open(os.path.join(folder, "DOC.TXT"), "w", newline="") as f:
        f.write(document(100))
    body = prose(count - len(MARK) - 1)
    text = body + " " + MARK
    pasted, typed = [], []
    for r in range(runs):
        pasted.append(once(folder, text, True))
        typed.append(once(folder, text, False))
    p_ms = statistics.median(x[0] for x in pasted)
    t_ms = statistics.median(x[0] for x in typed)
    p_cpu = statistics.median(x[1] for x in pasted)
    t_cpu = statistics.median(x[1] for x in typed)
    print(f"{len(text)} characters ({text.count(chr(13))} line ends) into a 100-line document, medians of {runs} runs:")
    print(f"  on screen after: bracketed paste {p_ms:.1f} ms (goal <= 100), as keys {t_ms:.1f} ms, "
          f"ratio {p_ms / t_ms:.3f}")
    print(f"  CPU: bracketed paste {p_cpu:.1f} ms, as keys {t_cpu:.1f} ms, ratio {p_cpu / t_cpu:.3f}")
finally:
    shutil.rmtree(folder, ignore_errors=True)
