"""Bytes quilpen sends the terminal per tick of the main menu's clock
(bench/output.sh describes it; run that).

    python3 bench/output.py QUILPEN SECONDS TERM
"""
import shutil, signal, sys, tempfile, time

from ptybench import Session, environment

binary, seconds, term = sys.argv[1], float(sys.argv[2]), sys.argv[3]
folder = tempfile.mkdtemp(prefix="quilpen-bench-")
# Chunks stamped with the wall clock: the clock on screen shows that time.
s = Session([binary], folder, environment(folder, term), clock=time.time)
try:
    try:
        # In the bytes, not on the emulated screen: TERM may be one it does not know.
        s.wait_for("MAIN MENU", raw=True)
    except RuntimeError:
        sys.exit("output.sh: the main menu did not show")
    s.drain(0.5)
    first = s.total
    chunks = s.drain(seconds)
    if s.ended:
        sys.exit("output.sh: quilpen ended while it was watched")
    total = sum(len(d) for _, d in chunks)
    changed = 0
    previous = None
    for when, _ in chunks:
        now = time.strftime("%H:%M:%S", time.localtime(when))
        if previous is not None:
            changed += sum(1 for a, b in zip(previous, now) if a != b) or 1
        else:
            changed += 1
        previous = now
    ticks = len(chunks)
    if ticks == 0:
        sys.exit("output.sh: no clock tick came")
    print(f"full main menu: {first} bytes")
    print(f"clock: {total} bytes in {ticks} ticks = {total / ticks:.1f} bytes per tick, "
          f"{total / changed:.1f} bytes per changed character  (TERM={term})")
    print("last tick:", repr(chunks[-1][1]))
finally:
    s.close(signal.SIGTERM)
    shutil.rmtree(folder, ignore_errors=True)
