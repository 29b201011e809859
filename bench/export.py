"""quilpen --export of a 392-line document to each form, beside pandoc
writing the same form from the same document (its Markdown, as quilpen
writes it) in the same runs. Wall time from spawn to exit."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

BIN, RUNS = sys.argv[1], int(sys.argv[2])

WORDS = ("the snow lay deep on the hills above the town and nobody went out "
         "at all that week though the robin came each morning to the window "
         "for crumbs and a little fat").split()


def document():
    """392 lines as Quilpen writes them: code page 437, CR LF, paragraphs
    wrapped at 60 columns, a bracketed italic run in each, a centred
    heading at the top of each page."""
    lines, w = [], 0
    while len(lines) < 392:
        if len(lines) % 56 == 0:
            title = "Chapter %d" % (len(lines) // 56 + 1)
            lines += [" " * ((60 - len(title)) // 2) + title, ""]
            continue
        words = []
        for i in range(70):
            word = WORDS[w % len(WORDS)]
            w += 1
            words.append("[%s]" % word if i == 9 else word)
        line = ""
        for word in words:
            if line and len(line) + 1 + len(word) > 60:
                lines.append(line)
                line = word
            else:
                line = line + " " + word if line else word
        lines += [line, ""]
    return b"".join(l.encode("cp437") + b"\r\n" for l in lines[:392])


def timed(argv, cwd):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def main():
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "DOC.TXT"), "wb") as f:
            f.write(document())
        subprocess.run([BIN, "--export", "DOC.TXT", "doc.md"], cwd=d, check=True)
        print("392-line document, %d runs each, wall time spawn to exit (ms)" % RUNS)
        print("%-6s %8s %8s %8s   %14s %8s" % ("form", "first", "median", "max", "pandoc median", "ratio"))
        worst = 0.0
        for form in ("odt", "docx", "html", "md", "txt"):
            ours, peer = [], []
            to = {"md": "commonmark", "txt": "plain"}.get(form, form)
            for _ in range(RUNS):
                # Alternated, so that both see the same machine.
                ours.append(timed([BIN, "--export", "DOC.TXT", "out." + form], d))
                peer.append(timed(["pandoc", "-f", "commonmark", "-t", to, "-o", "peer." + form,
                                   "doc.md"], d))
            rest = statistics.median(ours[1:]) if RUNS > 1 else ours[0]
            prest = statistics.median(peer[1:]) if RUNS > 1 else peer[0]
            worst = max(worst, max(ours))
            print("%-6s %8.1f %8.1f %8.1f   %14.1f %7.2fx" % (form, ours[0], rest, max(ours), prest,
                                                              rest / prest))
        print("goal: under 100 ms a form: %s (slowest run %.1f ms)" % ("met" if worst < 100 else "NOT met",
                                                                       worst))
        return 0 if worst < 100 else 1


sys.exit(main())
