"""Uses an installed Quilpen as a user would: in an 80x25 pty it goes to the
main menu, opens a file with GET A FILE, prints it to the spool folder (which
runs quilpen-pdf from beside the editor) and quits. Then quilpen-pdf renders
the kept job again by hand, on Letter paper, and each PDF is read back.

    python3 .ci/installed_session.py [BINDIR]     default /usr/bin

Exits non-zero, saying what it waited for and what the screen showed, at the
first step that fails.
"""
import glob, os, shutil, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from ptybench import Session, environment  # noqa: E402

BINDIR = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "/usr/bin")
QUILPEN = os.path.join(BINDIR, "quilpen")
PDF = os.path.join(BINDIR, "quilpen-pdf")
F5, F7 = "\033[15~", "\033[18~"
TEXT = "The package works."


def step(what):
    print(f"installed_session: {what}", flush=True)


def run(*argv):
    done = subprocess.run(argv, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"installed_session: {' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def pdf_says(path, text, paper=None):
    if text not in run("pdftotext", path, "-"):
        sys.exit(f"installed_session: {path} does not hold {text!r}")
    fonts = run("pdffonts", path)
    if "DejaVuSansMono" not in fonts:
        sys.exit(f"installed_session: {path} is not set in DejaVu Sans Mono:\n{fonts}")
    if paper and paper not in run("pdfinfo", path):
        sys.exit(f"installed_session: {path} is not on {paper}")


def main():
    top = tempfile.mkdtemp(prefix=f"quilpen-installed.{os.getpid()}.")
    docs, data, state = (os.path.join(top, n) for n in ("docs", "data", "state"))
    for d in (docs, data, state):
        os.mkdir(d)
    env = environment(top, extra={"XDG_DATA_HOME": data, "XDG_STATE_HOME": state, "PAPERSIZE": "a4"})

    with open(os.path.join(docs, "LETTER.TXT"), "wb") as f:
        f.write(b"Dear reader,\r\n" + TEXT.encode() + b"\r\n")
    s = Session([QUILPEN], docs, env, keep=("LETTER.TXT",))
    try:
        s.wait_for("MAIN MENU")
        s.wait_for("Quilpen  Ver 5.4")
        step("main menu")
        s.send("2")
        s.wait_for("To get a File:")
        s.send("LETTER.TXT\r")
        s.wait_for(TEXT)
        step("LETTER.TXT open in the editor")
        s.send(F5)
        s.wait_for("SELECT 1 TO 7")
        s.send("1")
        s.wait_for("Number the pages")
        s.send("n")
        s.wait_for("want another copy?", most=15)
        step("printed")
        s.send("n")
        s.wait_for("SELECT 1 THROUGH 7")
        s.send("6")
        s.wait_for("1) QUIT Quilpen.")
        s.send("1")
        end = time.monotonic() + 5
        while not s.ended and time.monotonic() < end:
            s.read(end - time.monotonic())
        pid, status = os.waitpid(s.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"installed_session: quilpen ended with {os.waitstatus_to_exitcode(status)}")
        step("quit, status 0")
    except RuntimeError as e:
        s.close()
        sys.exit(f"installed_session: {e}")

    spool = os.path.join(data, "quilpen", "printer")
    jobs = sorted(n for n in os.listdir(spool) if n.endswith(".prn"))
    if len(jobs) != 1:
        sys.exit(f"installed_session: the spool folder holds {sorted(os.listdir(spool))}")
    prn = os.path.join(spool, jobs[0])
    # The PDF is made when the job ends, while the editor goes on.
    end = time.monotonic() + 10
    while not os.path.exists(prn[:-4] + ".pdf") and time.monotonic() < end:
        time.sleep(0.05)
    pdf_says(prn[:-4] + ".pdf", TEXT, paper="A4")
    step(f"{jobs[0][:-4]}.pdf rendered by {PDF} on A4")

    again = os.path.join(top, "again.pdf")
    run(PDF, "--paper", "letter", prn, again)
    pdf_says(again, TEXT, paper="letter")
    step(f"{PDF} --paper letter rendered the job again")


try:
    main()
finally:
    for top in glob.glob(os.path.join(tempfile.gettempdir(), f"quilpen-installed.{os.getpid()}.*")):
        shutil.rmtree(top, ignore_errors=True)
