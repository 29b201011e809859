"""Ctrl+F through long lines, beside mg (bench/find.sh describes it; run that).

    python3 bench/find.py QUILPEN RUNS
"""
import os, shutil, statistics, sys, tempfile

from ptybench import Session, environment

quilpen, runs = sys.argv[1], int(sys.argv[2])
WORD = "zebrafinch"  # in no text but once, at the very end of what is searched
WORDS = ("the letter went out on monday and reached her by noon with a short note about "
         "garden rain plans summer roses beans children fence visit photographs").split()


def words(size):
    out, i = [], 0
    n = 0
    while n < size:
        w = WORDS[(i * 7 + i // 13) % len(WORDS)]
        out.append(w)
        n += len(w) + 1
        i += 1
    return " ".join(out)


def documents():
    # A short first line (where each search starts), then what is searched.
    yield "1 MB line", "Dear Ann,\n" + words(1 << 20) + " " + WORD + "\n", 2
    yield "10 MB line", "Dear Ann,\n" + words(10 << 20) + " " + WORD + "\n", 2
    short = [words(50 + (k * 37) % 20) for k in range(391)]
    yield "392 short lines", "Dear Ann,\n" + "\n".join(short[1:]) + "\n" + short[0][:40] + " " + WORD + "\n", 392


def quilpen_ready(s):
    s.wait_for("F1 HELP", most=60)
    s.settle(0.3)


def quilpen_search(s):
    s.send("\x06")  # Ctrl+F
    s.wait_for("Find:")
    s.settle(0.1)
    s.send(WORD)
    s.wait_for(WORD)
    s.settle(0.1)


def quilpen_found(s):
    return "Not found" not in s.screen.text()


def mg_ready(s):
    s.settle(0.5, most=60)


def mg_search(s):
    s.send("\x1bx")
    s.wait_for("M-x")
    s.send("search-forward\r")
    s.wait_for("Search")
    s.settle(0.1)
    s.send(WORD)
    s.wait_for(WORD)
    s.settle(0.1)


def mg_found(s):
    return "not found" not in s.screen.text().lower() and "failed" not in s.screen.text().lower()


EDITORS = {
    "quilpen": dict(argv=[quilpen, "DOC.TXT"], ready=quilpen_ready, search=quilpen_search, found=quilpen_found),
    "mg": dict(argv=["mg", "DOC.TXT"], ready=mg_ready, search=mg_search, found=mg_found),
}


def search(name, folder):
    e = EDITORS[name]
    s = Session(e["argv"], folder, environment(folder, extra={"LC_ALL": "C.UTF-8", "ESCDELAY": "25"}),
                keep=("DOC.TXT",))
    try:
        e["ready"](s)
        e["search"](s)
        row, col = s.screen.r, s.screen.c
        n = len(s.chunks)
        sent = s.clock()
        s.send("\r")
        s.settle(0.5, most=30)
        if len(s.chunks) == n:
            raise RuntimeError(f"{name}: no answer to the search")
        last = s.chunks[-1][0]
        if not e["found"](s) or (s.screen.r, s.screen.c) == (row, col):
            raise RuntimeError(f"{name}: the search did not find the word; the screen shows:\n{s.screen.text()}")
        return (last - sent) * 1000
    finally:
        s.close()


# QUILPEN_BESIDE: a second Quilpen (an older build, say) in the same runs.
beside = os.environ.get("QUILPEN_BESIDE")
if beside:
    EDITORS["beside"] = dict(EDITORS["quilpen"], argv=[beside, "DOC.TXT"])

present = [n for n in EDITORS if n == "quilpen" or shutil.which(EDITORS[n]["argv"][0])]
if "mg" not in present:
    print("find.sh: mg is not installed; Quilpen alone", file=sys.stderr)
folder = tempfile.mkdtemp(prefix="quilpen-find-")
rows = []
try:
    for label, text, _ in documents():
        with open(os.path.join(folder, "DOC.TXT"), "w") as f:
            f.write(text)
        got = {n: [] for n in present}
        for run in range(runs):
            for name in (present if run % 2 == 0 else present[::-1]):
                got[name].append(search(name, folder))
            print(f"{label} run {run + 1}: " + ", ".join(f"{n} {got[n][-1]:.2f} ms" for n in present),
                  file=sys.stderr)
        rows.append((label, got))
finally:
    shutil.rmtree(folder, ignore_errors=True)

print(f"\nCtrl+F to a word at the end of the text searched; medians of {runs} run(s); ratios are each run's"
      " Quilpen over mg in that run, their median\n")
print("| text | quilpen ms | mg ms | quilpen / mg |" + (" beside ms | beside / quilpen |" if beside else ""))
print("|---|---|---|---|" + ("---|---|" if beside else ""))
for label, got in rows:
    q, m = got["quilpen"], got.get("mg")
    cells = [f"{statistics.median(q):.2f}"]
    cells += [f"{statistics.median(m):.2f}", f"{statistics.median(a / b for a, b in zip(q, m)):.2f}"] if m else ["-", "-"]
    if beside:
        b = got["beside"]
        cells += [f"{statistics.median(b):.2f}", f"{statistics.median(x / y for x, y in zip(b, q)):.2f}"]
    print(f"| {label} | " + " | ".join(cells) + " |")
