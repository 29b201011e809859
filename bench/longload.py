"""Opening files of long lines, beside GNU nano (bench/longload.sh describes
it; run that).

    python3 bench/longload.py QUILPEN RUNS
"""
import os, shutil, statistics, sys, tempfile

from ptybench import Session, environment

quilpen, runs = sys.argv[1], int(sys.argv[2])
WORDS = ("the letter went out on monday and reached her by noon with a short note about "
         "garden rain plans summer roses beans children fence visit photographs").split()


def line(size, seed):
    out, n, i = [], 0, seed
    while n < size:
        w = WORDS[(i * 7 + i // 13) % len(WORDS)]
        out.append(w)
        n += len(w) + 1
        i += 1
    return " ".join(out)[:size]


def write(path, lines, size):
    with open(path, "w") as f:
        for k in range(lines):
            f.write(line(size, k) + "\n")


EDITORS = {
    "quilpen": dict(argv=[quilpen, "DOC.TXT"], ready="F1 HELP"),
    "nano": dict(argv=["nano", "-I", "DOC.TXT"], ready="^X"),
}


def opened(name, folder, ready=None):
    """Spawn to the first moment the screen equals the settled one (ms), the
    peak RSS and the RSS once settled (kB)."""
    s = Session(EDITORS[name]["argv"], folder, environment(folder, extra={"LC_ALL": "C.UTF-8"}), keep=("DOC.TXT",))
    try:
        s.wait_for(ready or EDITORS[name]["ready"], most=120.0)
        s.settle(quiet=0.5, most=10.0)
        ms = s.settled_ms()
        return ms, s.status("VmHWM"), s.status("VmRSS"), s.screen.text()
    finally:
        s.close()


REFUSED = "insufficient"  # what the error says

present = [n for n in EDITORS if n == "quilpen" or shutil.which(EDITORS[n]["argv"][0])]
if "nano" not in present:
    print("longload.sh: nano is not installed; Quilpen alone", file=sys.stderr)
folder = tempfile.mkdtemp(prefix="quilpen-longload-")
doc = os.path.join(folder, "DOC.TXT")
table = []
try:
    for label, lines, size in (("4 lines of 6 MB", 4, 6 << 20), ("4 lines of 25 MB", 4, 25 << 20)):
        write(doc, lines, size)
        got = {n: [] for n in present}
        for run in range(runs):
            for name in (present if run % 2 == 0 else present[::-1]):
                ms, hwm, rss, _ = opened(name, folder)
                got[name].append((ms, hwm))
            print(f"{label} run {run + 1}: " + ", ".join(f"{n} {got[n][-1][0]:.0f} ms {got[n][-1][1]} kB" for n in present),
                  file=sys.stderr)
        table.append((label, got))
    # A single line of 100 MB, which the loader refuses: what stays resident
    # afterwards, against the same editor having opened a small file.
    refused = []
    for run in range(runs):
        write(doc, 1, 100 << 20)
        _, hwm, rss, screen = opened("quilpen", folder, ready=REFUSED)
        write(doc, 4, 100)
        _, _, small, _ = opened("quilpen", folder)
        refused.append((hwm, rss, small))
        print(f"100 MB line run {run + 1}: peak {hwm} kB, resident after {rss} kB, after a small file {small} kB",
              file=sys.stderr)
finally:
    shutil.rmtree(folder, ignore_errors=True)

print(f"\nSpawn to the settled screen, and peak RSS; medians of {runs} run(s); each ratio is the median of"
      " the runs' own Quilpen / nano\n")
print("| file | quilpen ms | nano ms | time quilpen / nano | quilpen peak kB | nano peak kB | peak quilpen / nano |")
print("|---|---|---|---|---|---|---|")
for label, got in table:
    q, n = got["quilpen"], got.get("nano")
    med = lambda v, i: statistics.median(x[i] for x in v)
    if n:
        rt = statistics.median(a[0] / b[0] for a, b in zip(q, n))
        rm = statistics.median(a[1] / b[1] for a, b in zip(q, n))
        print(f"| {label} | {med(q, 0):.0f} | {med(n, 0):.0f} | {rt:.2f} | {med(q, 1):.0f} | {med(n, 1):.0f} | {rm:.2f} |")
    else:
        print(f"| {label} | {med(q, 0):.0f} | - | - | {med(q, 1):.0f} | - | - |")
hwm = statistics.median(r[0] for r in refused)
rss = statistics.median(r[1] for r in refused)
small = statistics.median(r[2] for r in refused)
print(f"\n100 MB single line (refused): peak {hwm:.0f} kB; resident afterwards {rss:.0f} kB against {small:.0f} kB"
      f" after a small file ({statistics.median(r[1] / r[2] for r in refused):.2f}x)")
