"""Ctrl+T on a full document (bench/spell.sh describes it; run that).

    python3 bench/spell.py QUILPEN RUNS
"""
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

from ptybench import Session, environment

binary, runs = sys.argv[1], int(sys.argv[2])
helper = os.path.join(os.path.dirname(binary), "quilpen-spell")
CTRL_T, CTRL_F, ESC = "\x14", "\x06", "\033"
FIRST, NEXT = "recieved", "seperate"


def document():
    # Words en_US knows, drawn at random (the same every run); the two
    # unknown ones on lines 196 and 392.
    words = ("the letter went out on and reached her by noon with a short note about garden rain "
             "plans summer roses beans children fence visit photographs week late window kitchen "
             "station morning evening parcel uncle aunt school train bread market river "
             "bridge lamp chair story winter apples cellar ladder orchard meadow sheep copper "
             "kettle violin").split()
    state, lines = 12345, []
    for i in range(392):
        line = "" if i not in (195, 391) else (FIRST if i == 195 else NEXT) + " "
        while True:
            state = (state * 1103515245 + 12345) % 2**31
            word = words[(state >> 8) % len(words)]
            if len(line) + len(word) > 60 + i % 8:
                break
            line += word + " "
        lines.append(line.rstrip())
    return "".join(l + "\r\n" for l in lines)


def start(folder):
    s = Session([binary, "DOC.TXT"], folder, environment(folder), keep=("DOC.TXT",))
    s.wait_for("F1 HELP")
    s.settle(0.3)
    return s


def shown_at(s, text, most=5.0):
    """When `text` first stood on the screen: the time of the chunk that put it there."""
    s.wait_for(text, most)
    return s.chunks[-1][0]


def spell_run(folder):
    s = start(folder)
    try:
        t0 = s.clock()
        s.send(CTRL_T)
        first = shown_at(s, "Unknown word: " + FIRST) - t0
        s.settle(0.1)
        t1 = s.clock()
        s.send("n")
        nxt = shown_at(s, "Unknown word: " + NEXT) - t1
        return first * 1000, nxt * 1000
    finally:
        s.close(signal.SIGKILL)


def find_run(folder):
    s = start(folder)
    try:
        s.send(CTRL_F)
        s.wait_for("Find: ")
        s.settle(0.05)
        s.send(FIRST)
        s.wait_for("Find: " + FIRST)
        s.settle(0.05)
        t0 = s.clock()
        s.send("\r")
        # The page that holds line 196 drawn: its line is on row 2.
        s.wait_for(FIRST + " ")
        while s.screen.text().splitlines()[1].strip().split(" ")[0] != FIRST:
            s.read(1.0)
        return (s.chunks[-1][0] - t0) * 1000
    finally:
        s.close(signal.SIGKILL)


def helper_run():
    t0 = time.perf_counter()
    out = subprocess.run([helper, "en_US"], input=b"?" + FIRST.encode() + b"\n", capture_output=True).stdout
    if out != b"ready\n0\n":
        raise RuntimeError(f"quilpen-spell en_US said {out!r}")
    return (time.perf_counter() - t0) * 1000


folder = tempfile.mkdtemp(prefix="quilpen-bench-")
try:
    with open(os.path.join(folder, "DOC.TXT"), "w", newline="") as f:
        f.write(document())
    spells, finds, helpers = [], [], []
    for r in range(runs):
        # Interleaved, so that the machine's other work falls on each alike.
        spells.append(spell_run(folder))
        finds.append(find_run(folder))
        helpers.append(helper_run())
    first = statistics.median(x[0] for x in spells)
    nxt = statistics.median(x[1] for x in spells)
    find = statistics.median(finds)
    load = statistics.median(helpers)
    print(f"Ctrl+T on a 392-line document, medians of {runs} runs:")
    print(f"  first unknown word (line 196) on screen: {first:.1f} ms after Ctrl+T (goal <= 200), "
          f"dictionary load included")
    print(f"  next unknown word (line 392) on screen:  {nxt:.1f} ms after N (goal <= 50)")
    print(f"  beside it: Ctrl+F to the same word {find:.1f} ms (first word / find {first / find:.2f}); "
          f"quilpen-spell alone, started, en_US loaded and one word answered: {load:.1f} ms")
finally:
    shutil.rmtree(folder, ignore_errors=True)
