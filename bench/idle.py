"""What quilpen costs while it waits (bench/idle.sh describes it; run that).

    python3 bench/idle.py QUILPEN menu|editor SECONDS
"""
import os, shutil, signal, sys, tempfile, time

from ptybench import Session, environment

binary, where, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
folder = tempfile.mkdtemp(prefix="quilpen-bench-")
s = Session([binary], folder, environment(folder))
try:
    try:
        s.wait_for("MAIN MENU")
    except RuntimeError:
        sys.exit("idle.sh: the main menu did not show")
    if where == "editor":
        try:
            s.send("1")
            s.wait_for("Name your file")
            s.send("BENCH.TXT\r")
            s.wait_for("SET THE MARGINS")
            s.send("\r\r")
            s.wait_for("L---+")
        except RuntimeError as e:
            sys.exit(f"idle.sh: the editor did not open: {e}")
    s.drain(1.0)  # let it settle
    hz = os.sysconf("SC_CLK_TCK")
    cpu0, vol0 = s.cpu_ticks(), s.status("voluntary_ctxt_switches")
    t0 = time.perf_counter()
    s.drain(seconds)
    if s.ended:
        sys.exit("idle.sh: quilpen ended while it was watched")
    cpu1, vol1 = s.cpu_ticks(), s.status("voluntary_ctxt_switches")
    elapsed = time.perf_counter() - t0
    share = (cpu1 - cpu0) / hz / elapsed * 100
    wakeups = (vol1 - vol0) / elapsed
    place = "main menu" if where == "menu" else "editor"
    print(f"idle CPU: {share:.2f}% of one core, {wakeups:.1f} wake-ups/s  ({place}, {elapsed:.0f} s, "
          f"{cpu1 - cpu0} clock ticks of {1000 // hz} ms)")
finally:
    s.close(signal.SIGTERM)
    shutil.rmtree(folder, ignore_errors=True)
