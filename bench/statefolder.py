"""What a full state folder costs a start (bench/statefolder.sh describes
it; run that).

    python3 bench/statefolder.py QUILPEN RUNS [TEXTS]
"""
import os, shutil, statistics, subprocess, sys, tempfile, time

from ptybench import Session, document, environment

binary, runs = sys.argv[1], int(sys.argv[2])
texts = int(sys.argv[3]) if len(sys.argv) > 3 else 300
F7 = "\x1b[18~"
TIME = shutil.which("time") or "/usr/bin/time"
if not os.access(TIME, os.X_OK):
    sys.exit("statefolder.sh: needs GNU time (Debian package time)")
folder = tempfile.mkdtemp(prefix="quilpen-statefolder-")
WORDS = ("the letter went out on monday and reached her by noon with a short note about "
         "garden rain plans summer roses beans children fence visit photographs week late").split()


def escaped(s):
    return s.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def kept_text(n, now):
    """The n-th text kept aside: a letter of 300 lines (about 20 kB) to a
    file of its own, set aside some hours ago (all within the week kept)."""
    written = now - 3600 * (1 + n % 150)
    t = time.localtime(written)
    lines = []
    for i in range(300):
        words = [WORDS[(n * 31 + i * 7 + k) % len(WORDS)] for k in range(12)]
        lines.append(f"{n:4d} {i:3d} " + " ".join(words))
    head = [
        "quilpen recovery copy 1",
        f"written {written}",
        "shown " + time.strftime("%H:%M on %m-%d-%Y", t),
        f"name LETTER{n}.TXT",
        "path " + escaped(os.path.join(folder, "letters", f"LETTER{n}.TXT")),
        "file 0 0 0 0 0",
        "form 0 0 1 0",
        "margins 3 77",
        "cursor 1 2 3 0",
        f"lines {len(lines)}",
    ]
    return written, "\n".join(head + [escaped(l) for l in lines]) + "\n"


def make_folder(where, count):
    """A state folder holding `count` texts set aside, as QUIT leaves them."""
    aside = os.path.join(where, "quilpen", "aside")
    os.makedirs(aside, mode=0o700)
    os.chmod(os.path.join(where, "quilpen"), 0o700)
    now = int(time.time())
    total = 0
    for n in range(count):
        written, text = kept_text(n, now)
        path = os.path.join(aside, f"{written - 100}-{1000 + n}-1.copy")
        with open(path, "w", newline="") as f:
            f.write(text)
        os.utime(path, (written, written))
        total += len(text)
    return total


def start(where, state):
    """Quilpen started on DOC.TXT with `state` as its whole state folder (a
    fresh copy of it): spawn to the first moment the screen equals the
    settled one (ms), and the peak RSS then (kB). Then one letter typed and
    QUIT, which keeps the text aside and says how to bring it back: the peak
    RSS of the whole run (kB, from wait4)."""
    live = os.path.join(where, "state")
    shutil.rmtree(live, ignore_errors=True)
    shutil.copytree(state, live, symlinks=True)
    env = environment(where, extra={"LC_ALL": "C.UTF-8", "ESCDELAY": "25", "XDG_STATE_HOME": live})
    peak = os.path.join(folder, "peak")
    # GNU time starts the editor and writes its peak RSS as it ends: a child
    # of this script would count the script's own pages as its peak.
    s = Session([TIME, "-f", "%M", "-o", peak, binary, "DOC.TXT"], where, env, keep=("DOC.TXT", "state"))
    try:
        s.wait_for("F7 MISC MENU")
        s.settle(quiet=0.5, most=5.0)
        ms = s.settled_ms()
        with open(f"/proc/{s.pid}/task/{s.pid}/children") as f:
            editor = int(f.read().split()[0])
        with open(f"/proc/{editor}/status") as f:
            hwm = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
        s.send("x")
        s.settle(0.2)
        s.send(F7)
        s.wait_for("SELECT 1 THROUGH 7")
        s.send("6")
        s.wait_for("1) QUIT Quilpen.")
        s.send("1")
        while not s.ended:
            s.read(1.0)
        os.waitpid(s.pid, 0)
        with open(peak) as f:
            whole = int(f.read().split()[-1])
        if "brings it back" not in s.output.decode("utf-8", "replace"):
            sys.exit("statefolder.sh: QUIT did not say where the text was kept")
        return ms, hwm, whole
    finally:
        try:
            os.close(s.fd)
        except OSError:
            pass


try:
    try:
        os.nice(-10)  # ahead of ordinary processes, both settings alike
    except OSError:
        pass
    where = os.path.join(folder, "work")
    os.makedirs(where)
    os.makedirs(os.path.join(folder, "letters"))
    with open(os.path.join(where, "DOC.TXT"), "w", newline="") as f:
        f.write(document(300))
    empty, full = os.path.join(folder, "empty"), os.path.join(folder, "full")
    make_folder(empty, 0)
    size = make_folder(full, texts)
    # The folder as the program sees it: every text listed, none damaged.
    listing = subprocess.run([binary, "--recover"], capture_output=True, text=True,
                             env=environment(where, extra={"LC_ALL": "C.UTF-8", "XDG_STATE_HOME": full})).stdout
    listed = sum(1 for l in listing.splitlines() if l[:3].strip().isdigit())
    if listed != texts or "damaged" in listing:
        sys.exit(f"statefolder.sh: --recover lists {listed} of the {texts} texts kept:\n{listing[:2000]}")
    got = {"empty": [], "full": []}
    for run in range(runs):
        for name in (("empty", "full") if run % 2 == 0 else ("full", "empty")):
            got[name].append(start(where, empty if name == "empty" else full))
        print(f"run {run + 1}: " + ", ".join(f"{n} {got[n][-1][0]:.1f} ms {got[n][-1][1]} kB {got[n][-1][2]} kB"
                                            for n in got), file=sys.stderr)
    print(f"quilpen DOC.TXT with an empty state folder and with {texts} texts kept aside "
          f"({size / 1e6:.1f} MB), medians of {runs} runs each:")
    print(f"{'measure':36} {'empty':>9} {'kept':>9} {'kept/empty':>11} {'pairs':>6}")
    for label, k in (("start-up (ms)", 0), ("peak RSS once started (kB)", 1), ("peak RSS, typed and QUIT (kB)", 2)):
        a = statistics.median(r[k] for r in got["empty"])
        b = statistics.median(r[k] for r in got["full"])
        pairs = statistics.median(y[k] / x[k] for x, y in zip(got["empty"], got["full"]))
        print(f"{label:36} {a:9.1f} {b:9.1f} {b / a:11.2f} {pairs:6.2f}")
finally:
    shutil.rmtree(folder, ignore_errors=True)
