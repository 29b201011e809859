"""Writes app/hot-path.ld: the functions the editor runs from its start to a
few hundred typed characters, laid side by side at the start of its code.

    python3 tools/hotpath.py [build/quilpen] [app/hot-path.ld]
    python3 tools/hotpath.py --check [build/quilpen] [app/hot-path.ld]

With --check nothing is written: it runs the same session without
valgrind and reads what of the binary is resident at its end
(/proc/PID/smaps: the pages of every mapping of the file). Above
BUDGET_KB it fails, names the functions that ran and are not in the list
(when valgrind is there to see them) and says how to write it again. CI
runs it: a function new on the typing path and missing from the list
costs no correctness, only a block more of resident code, so a change
lands without the list written again until the blocks it brings in pass
the budget.

The kernel brings in a program's code 64 kB around each page it first
touches, so a key that runs through functions spread over the whole binary
keeps nearly all of it resident. Linked with this script (CMakeLists.txt),
the code a session runs shares a few such blocks and the rest stays on disk.
The hot code and the constant data each end a segment of their own (a page
of unused addresses after each), so that those blocks never reach past them;
the constant data that only the guide, printing, other menus and a fatal
error read (COLD_DATA, by archive member) is a segment before the rest.

How: the editor runs under callgrind in a pty of 80x25, the way
bench/peers.sh drives it (main menu, GET A FILE of a 300-line document,
paging down to line 150, a new line, the same prose typed one key at a
time, then a paragraph typed on past the right margin, which wraps it);
every function of the binary that ran is written out as a pattern for its
section (the compiler gives each function one of its own, `.text.NAME`),
sorted by name, so that the list changes only where a name comes or goes.
Where each lies inside the hot code matters little: the session touches
nearly all of it, and the kernel's blocks take in the rest. Names the binary
no longer has match nothing and cost nothing; a function that is new and
missing is only laid among the rest. Run it again after larger changes, or
when --check says so, and commit the result. Needs valgrind.
"""
import os, re, shutil, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from ptybench import Session, document, environment, prose  # noqa: E402

root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
args = sys.argv[1:]
checking = bool(args) and args[0] == "--check"
if checking:
    args = args[1:]
binary = os.path.realpath(args[0] if args else os.path.join(root, "build", "quilpen"))
target = args[1] if len(args) > 1 else os.path.join(root, "app", "hot-path.ld")

# What of the binary may be resident at the end of the session. With the list
# current it is about 240 kB (12 of headers, 180 of code, 48 of constant and
# read-only data, 4 of data). A function of the typing path left among the
# rest of the code brings in 64 kB or more of the code around it.
BUDGET_KB = 260


def executed(profile):
    # callgrind's names are compressed: "(id) name" the first time, "(id)" after.
    objects, functions, names, seen = {}, {}, [], set()

    def name(table, text):
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table[m.group(1)]

    obj = callee_obj = None
    with open(profile) as f:
        for line in f:
            line = line.rstrip("\n")
            key, _, value = line.partition("=")
            if key == "ob":
                obj, callee_obj = name(objects, value), None
            elif key == "cob":
                callee_obj = name(objects, value)
            elif key in ("fn", "cfn"):
                fn = re.sub(r"'\d+$", "", name(functions, value))
                where = obj if key == "fn" else (callee_obj or obj)
                if key == "cfn":
                    callee_obj = None
                # Valgrind names no object for code outside .text (the
                # binary's own hot section once linked so): "???".
                ours = where in (binary, "???") and not fn.startswith("0x")
                if ours and fn not in seen and re.fullmatch(r"[A-Za-z0-9_.$]+", fn):
                    seen.add(fn)
                    names.append(fn)
    return names


# Archive members whose constant data a session of typing never reads.
COLD_DATA = [f"libquilpen_core.a:{name}.cpp.o" for name in (
    "help", "envelope", "printJob", "printLine", "printerMenu", "writeAndEnvelope",
    "miscMenu", "rename", "listing", "emergencySave")] + [
    "libstdc++.a:cp-demangle.o", "libstdc++.a:cxx11-ios_failure.o", "libgcc_eh.a:unwind-dw2*.o"]


def patterns(symbol):
    # A constructor or destructor is emitted once, under its base-object name
    # (C2, D2), and aliased; a clone (.isra.0, .part.0, .constprop.0) depends
    # on the flags, so any clone of a function that ran is taken.
    base = symbol.split(".")[0]
    variants = {base}
    for a, b in (("C1", "C2"), ("D1", "D2"), ("C2", "C1"), ("D2", "D1")):
        variants |= {re.sub(a + r"(?=[EI])", b, v, count=1) for v in set(variants)}
    return sorted(variants)


def session(argv, folder, quiet=0.05):
    """The typing session, started as argv in a pty over `folder` (which
    holds DOC.TXT); returns the live Session at its end."""
    s = Session(argv, folder, environment(folder, extra={"LC_ALL": "C.UTF-8"}), keep=("DOC.TXT",))
    try:
        s.wait_for("MAIN MENU", most=60)
        s.send("2")
        s.wait_for("To get a File", most=30)
        s.send("DOC.TXT\r")
        s.wait_for("F7 MISC MENU", most=30)
        s.keys(["\x1b[6~"] * 6 + ["\x1b[B"] * 17 + ["\x1b[F", "\r"], quiet=0.3)
        # Lines ended by Enter, then a paragraph typed on past the margin.
        text = prose()
        typed = text[:600] + text[600:800].replace("\r", " ")
        for ch in typed:
            s.send(ch)
            first = True
            while s.read(5.0 if first else quiet):
                first = False
        if s.ended or typed.split()[-1] not in s.screen.text():
            sys.exit(f"hotpath.py: the session did not end with the text typed; the screen shows:\n{s.screen.text()}")
    except BaseException:
        s.close()
        raise
    return s


def ran():
    """The functions of the binary that the session runs, from callgrind."""
    if not shutil.which("valgrind"):
        sys.exit("hotpath.py: needs valgrind")
    folder = tempfile.mkdtemp(prefix="quilpen-hotpath-")
    profile = os.path.join(folder, "callgrind.out")  # the dump is callgrind.out.1
    try:
        with open(os.path.join(folder, "DOC.TXT"), "w", newline="") as f:
            f.write(document(300))
        argv = ["valgrind", "--tool=callgrind", "--demangle=no", "-q", f"--callgrind-out-file={profile}", binary]
        s = session(argv, folder)
        try:
            subprocess.run(["callgrind_control", "--dump", str(s.pid)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The dump is complete once its last line, the totals, is out.
            dump = profile + ".1"
            for _ in range(600):
                if os.path.exists(dump) and "\ntotals:" in open(dump).read():
                    break
                time.sleep(0.1)
            else:
                sys.exit("hotpath.py: callgrind wrote no profile")
        finally:
            s.close()
        return executed(dump)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def resident():
    """kB of the binary resident at the end of the session, run as it is,
    by kind of mapping ("r-xp" the code, "r--p" headers and constant data,
    "rw-p" data)."""
    folder = tempfile.mkdtemp(prefix="quilpen-hotpath-")
    try:
        with open(os.path.join(folder, "DOC.TXT"), "w", newline="") as f:
            f.write(document(300))
        s = session([binary], folder, quiet=0.005)
        try:
            kinds, mapping = {}, None
            with open(f"/proc/{s.pid}/smaps") as f:
                for line in f:
                    fields = line.split()
                    if re.fullmatch(r"[0-9a-f]+-[0-9a-f]+", fields[0]):
                        # address perms offset dev inode [path]
                        mapping = fields[1] if len(fields) > 5 and fields[5] == binary else None
                    elif fields[0] == "Rss:" and mapping:
                        kinds[mapping] = kinds.get(mapping, 0) + int(fields[1])
            return kinds
        finally:
            s.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def listed():
    with open(target) as f:
        return set(re.findall(r"\*\(\.text\.(\S+) \.text\.", f.read()))


def check():
    kinds = resident()
    total = sum(kinds.values())
    split = ", ".join(f"{what} {kinds.get(perms, 0)}" for perms, what in
                      (("r-xp", "code"), ("r--p", "headers and constant data"), ("rw-p", "data")))
    print(f"hotpath.py: {total} kB of {binary} resident at the end of the typing session ({split}); "
          f"budget {BUDGET_KB} kB", file=sys.stderr)
    if total <= BUDGET_KB:
        return
    if shutil.which("valgrind"):
        names = ran()
        have = listed()
        missing = [n for n in names if not have & set(patterns(n))]
        print(f"hotpath.py: {len(missing)} of the {len(names)} functions the session runs are not in {target}:",
              file=sys.stderr)
        for n in missing[:40]:
            print(f"  {n}", file=sys.stderr)
    sys.exit(f"hotpath.py: over the budget; write the list again (python3 tools/hotpath.py {binary}), "
             "rebuild, check again and commit it")


def write():
    names = ran()
    lines = [
        "/* The functions a session runs from start-up to typing, side by side",
        "   at the start of the code. Written by tools/hotpath.py; see there. */",
        "SECTIONS",
        "{",
        "  .text.hot_path :",
        "  {",
        "    *crt*.o(.text)",
        "    *libgcc.a:*(.text)",
        "    *(.text.startup .text.startup.*)",
    ]
    lines += [f"    *(.text.{n} .text.{n}.*)" for n in sorted({n for symbol in names for n in patterns(symbol)})]
    # A page of addresses left unused after the hot code and after the
    # constant data: the linker starts a new segment there, so each is a
    # mapping of its own, and the kernel's 64 kB blocks around a page touched
    # stop at its end instead of taking in the code (or the unwind tables)
    # that follows, wherever the load address puts the blocks' edges.
    gap = "  . = ALIGN(0x1000) + 0x1000;"
    lines += ["  }", gap, "}", "INSERT BEFORE .text;", "SECTIONS", "{", gap, "}", "INSERT AFTER .rodata;"]
    # The constant data of what a session of typing never reaches (the
    # guide, printing, the MISC MENU's other screens, the demangler and
    # the unwinder of a fatal error) in a segment of its own before the rest.
    lines += ["SECTIONS", "{", gap, "  .rodata.cold :", "  {"]
    lines += [f"    *{member}(.rodata .rodata.*)" for member in COLD_DATA]
    lines += ["  }", gap, "}", "INSERT BEFORE .rodata;"]
    with open(target, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"hotpath.py: {len(names)} functions ran; {target} written", file=sys.stderr)


check() if checking else write()
