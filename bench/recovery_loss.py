"""Typing lost to kill -9 (bench/recovery_loss.sh describes it; run that).

    python3 bench/recovery_loss.py QUILPEN KILLS
"""
import glob, os, random, shutil, signal, statistics, sys, tempfile, time

from ptybench import Session, environment

binary, kills = sys.argv[1], int(sys.argv[2])
folder = tempfile.mkdtemp(prefix="quilpen-bench-")
work, state = os.path.join(folder, "work"), os.path.join(folder, "state")
os.makedirs(work)
PACE = 0.1  # seconds between keys

def copy_text():
    """The text of the copy the killed run left, its blanks and line ends dropped."""
    copies = glob.glob(os.path.join(state, "quilpen", "*.copy"))
    if not copies:
        return ""
    with open(copies[0], encoding="utf-8") as f:
        lines = f.read().split("\n")
    count = next(int(l.split()[1]) for l in lines if l.startswith("lines "))
    start = next(i for i, l in enumerate(lines) if l.startswith("lines ")) + 1
    return "".join(lines[start:start + count]).replace(" ", "")

def one_kill(rng):
    shutil.rmtree(state, ignore_errors=True)
    with open(os.path.join(work, "DOC.TXT"), "w", newline="") as f:
        f.write("\r\n")
    env = environment(work, extra={"LC_ALL": "C.UTF-8", "ESCDELAY": "25", "XDG_STATE_HOME": state})
    s = Session([binary, "DOC.TXT"], work, env, keep=("DOC.TXT",))
    try:
        s.wait_for("F7 MISC MENU")
        s.settle(0.3)
        kill_at = time.perf_counter() + rng.uniform(3.0, 8.0)
        typed = []  # (character, when sent), blanks left out
        word = 0
        while time.perf_counter() < kill_at:
            word += 1
            for ch in f"w{word:03d} ":
                if time.perf_counter() >= kill_at:
                    break
                s.send(ch)
                if ch != " ":
                    typed.append((ch, time.perf_counter()))
                s.drain(PACE)
        killed = time.perf_counter()
        os.kill(s.pid, signal.SIGKILL)
        os.waitpid(s.pid, 0)
    finally:
        try:
            os.close(s.fd)
        except OSError:
            pass
    kept = copy_text()
    text = "".join(c for c, _ in typed)
    if not text.startswith(kept):
        sys.exit(f"recovery_loss.sh: the copy holds {kept[-20:]!r}, not a start of what was typed")
    # The typing lost: from the first key the copy does not hold to the kill.
    return killed - typed[len(kept)][1] if len(kept) < len(typed) else 0.0

try:
    rng = random.Random(20)
    lost = [one_kill(rng) for _ in range(kills)]
    print(f"{kills} kills while typing {1 / PACE:.0f} keys a second: seconds of typing lost")
    print("  " + " ".join(f"{x:.2f}" for x in lost))
    print(f"most {max(lost):.2f} s, median {statistics.median(lost):.2f} s")
finally:
    shutil.rmtree(folder, ignore_errors=True)
