#!/usr/bin/env python3
"""Writes the seed inputs of the fuzzers into fuzz/corpus/<name>/.

The layout of a whole-program input is described in program_case.h; the
tables below follow the ones there. Other files in the corpus folders are
inputs kept from fuzzing runs (each once showed a problem).
"""
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

KEY_CHARS = "YyNnAaBbCcDdEeFfGgHhRrOoZ1:\\*. "
KEY_WORDS = ["enter", "enter2", "enter3", "esc", "esc2", "bs", "del", "left", "right",
             "home", "end", "tab", "shifttab", "ins", "up", "down", "f1", "ctrlc",
             "break0", "ctrlenter"]
BASES = ["A", "B", "ONE", "TWO", "KELD", "KELDINST", "LEVELS", "MUSIC", "README", "DISC",
         "X1234567", "ABCDEFGHI", "SAVES", "$DATA", "~TMP", "A B", "Q+", "", "FONT", "9"]
EXTS = ["", ".DAT", ".TXT", ".CFG", ".B", ".PAK", ".LONG", ".", ".1", ".ID", ".X.Y", ".BIN"]
SIZES = [0, 1, 2, 100, 10239, 10240, 10241, 20480, 30720, 65023, 65024, 65025, 70000,
         75264, 130048, 140000]
KINDS = {"file": 0, "dir": 5, "dirfile": 6, "link": 7}
OPS = ["select", "mkdir", "chdir", "findfirst", "findnext", "open", "create", "read",
       "write", "close", "delete", "currentdir"]
FAULTS = ["nomedium", "writeprotect", "readerror", "writeerror", "diskfull", "denied"]
ADAPTERS = ["vga", "mda", "cga", "ega", "egamono", "vgamono", "cgaegamono", "mdavga"]


def key(k):
    if len(k) == 1:
        return bytes([KEY_CHARS.index(k)])
    return bytes([len(KEY_CHARS) + KEY_WORDS.index(k)])


def keys(*ks):
    out = b""
    for k in ks:
        if isinstance(k, int):  # a pause of k ticks
            assert k <= 48 or k <= 1300
            out += bytes([0xC0 + k - 1]) if k <= 48 else bytes([0xEF + k // 100])
        elif k == "BREAK":
            out += b"\xff"
        elif isinstance(k, tuple):  # typed ahead all at once
            out += bytes([0xFD, len(k) - 2]) + b"".join(key(x) for x in k)
        else:
            out += key(k)
    return out


def entry(base, ext="", case=0, kind="file", attrs=0, size=None, raw=None):
    k = KINDS[kind]
    k |= (1 << 3 if attrs & 1 else 0) | (1 << 4 if attrs & 2 else 0)
    k |= (1 << 5 if attrs & 4 else 0) | (1 << 6 if attrs & 0x20 else 0)
    if raw is not None:
        s0, s1 = 0xC0 | (raw // 3) >> 8, (raw // 3) & 0xFF
    else:
        s0, s1 = SIZES.index(size), 0
    return bytes([BASES.index(base), EXTS.index(ext) | case << 4, k, s0, s1])


def program(files, actions, adapter="vga", rows=25, heap=0, cd="E", hd="C", games=False,
            on_cd=False, target=0, no_disc=False, no_src=False, midnight=False, faults=()):
    m = ADAPTERS.index(adapter) | {25: 0, 43: 2, 50: 3}[rows] << 3 | heap << 5
    d = (ord(cd) - 65) | (ord(hd) - 65) << 3 | (0x40 if games else 0) | (0x80 if on_cd else 0)
    t = target | (8 if no_disc else 0) | (16 if no_src else 0) | (32 if midnight else 0)
    out = bytes([m, d, t, len(files)]) + b"".join(files)
    out += bytes([len(faults)])
    for op, nth, kind, times, drive in faults:
        which = {0: 0, "cd": 1, "hd": 2}[drive]
        out += bytes([OPS.index(op), nth - 1, FAULTS.index(kind), (times - 1) | which << 2])
    return out + actions


GAME = [entry("LEVELS", ".PAK", size=30720),
        entry("README", ".TXT", size=100), entry("DISC", ".ID", size=2),
        entry("ONE", ".DAT", size=10240), entry("TWO", size=0)]
INSTALL = keys("Y", "E", "enter", "enter", "enter")

PROGRAM_SEEDS = {
    "install": program(GAME, INSTALL),
    "install-default-letters": program(GAME, keys("y", "enter", "enter", "enter"), cd="D"),
    "terms-refused": program(GAME, keys("n")),
    "cancel-cd-prompt": program(GAME, keys("Y", "esc", "enter")),
    "cancel-hd-prompt": program(GAME, keys("Y", "E", "enter", "esc", "enter")),
    "same-drive-retry": program(GAME, keys("Y", "c", "enter", "enter", "enter", "e", "enter",
                                           "enter", "enter")),
    "same-drive-cancel": program(GAME, keys("Y", "c", "enter", "enter", "C", "enter")),
    "floppy-refused": program(GAME, keys("Y", "a", "enter", "enter", "E", "enter", "b",
                                         "enter", "enter", "enter", "enter")),
    "editor-keys": program(GAME, keys("Y", "bs", "left", "home", "del", "e", "end", "right",
                                      "ins", "E", "enter", "tab", "enter", "enter")),
    "keld-exists": program(GAME, INSTALL + keys("enter"), target=1),
    "keld-file": program(GAME, INSTALL + keys("enter"), target=2),
    "keld-hidden": program(GAME, INSTALL + keys("enter"), target=3),
    "keld-lower-case": program(GAME, INSTALL + keys("enter"), target=4),
    "mixed-entries": program(
        [entry("A", ".DAT", size=10241), entry("B", ".DAT", attrs=2, size=100),
         entry("MUSIC", ".DAT", attrs=4, size=100), entry("SAVES", kind="dirfile", size=100),
         entry("FONT", ".BIN", attrs=1, size=65025), entry("X1234567", ".LONG", size=100),
         entry("A B", ".TXT", size=100), entry("KELD", ".CFG", case=1, size=20480),
         entry("LEVELS", ".PAK", kind="link", size=0), entry("ONE", ".DAT", case=2, size=1),
         entry("ONE", ".DAT", size=2), entry("~TMP", attrs=0x20, size=10239)],
        INSTALL),
    "only-hidden": program([entry("A", ".DAT", attrs=2, size=100),
                            entry("SAVES", kind="dir", size=0)], INSTALL + keys("enter")),
    "empty-source": program([], INSTALL + keys("enter")),
    "big-files": program([entry("A", ".DAT", size=140000), entry("B", ".DAT", size=65024),
                          entry("ONE", raw=49000)], INSTALL),
    "no-disc": program(GAME, INSTALL + keys("A", "enter", "enter"), no_disc=True),
    "no-keldinst": program(GAME, INSTALL + keys("enter", "enter"), no_src=True),
    "read-fault-retried": program(GAME, INSTALL[:-1] + keys("R", "enter"),
                                  faults=[("read", 1, "readerror", 1, "cd")]),
    "read-fault-aborted": program(GAME, INSTALL[:-1] + keys("A", "enter", "enter"),
                                  faults=[("read", 2, "readerror", 1, "cd")]),
    "disk-full": program(GAME, INSTALL + keys("enter", "enter"),
                         faults=[("write", 2, "diskfull", 1, 0)]),
    "write-protected": program(GAME, INSTALL[:-1] + keys("A", "enter", "enter"),
                               faults=[("mkdir", 1, "writeprotect", 1, "hd")]),
    "listing-broken": program(GAME, INSTALL[:-1] + keys("esc", "enter", "enter"),
                              faults=[("findnext", 2, "nomedium", 2, "cd")]),
    "create-denied": program(GAME, INSTALL + keys("enter", "enter"),
                             faults=[("create", 3, "denied", 1, 0),
                                     ("close", 4, "writeerror", 1, "hd")]),
    "small-heap": program(GAME, INSTALL + keys("enter"), heap=4),
    "no-heap": program(GAME, INSTALL + keys("enter"), heap=7),
    "mda": program(GAME, INSTALL, adapter="mda"),
    "cga": program(GAME, INSTALL, adapter="cga"),
    "ega-43-rows": program(GAME, INSTALL, adapter="ega", rows=43),
    "vga-50-rows-start-in-games": program(GAME, INSTALL, rows=50, games=True),
    "start-on-cd": program(GAME, INSTALL, games=True, on_cd=True),
    "pauses-and-midnight": program(GAME, keys(10, "Y", 600, "E", 48, "enter", 1300, "enter",
                                              "enter"), midnight=True),
    "break-keys": program(GAME, keys("Y", "BREAK", "ctrlc", "break0", "E", "BREAK", "enter",
                                     "ctrlc", "enter", "enter")),
    "typed-ahead": program(GAME, keys(("Y", "E", "enter", "enter"), ("enter", "esc", "A"),
                                      "enter")),
    "other-letters": program(GAME, keys("Y", "G", "enter", "bs", "b", "enter", "enter", "f",
                                        "enter", "enter"), cd="G", hd="F"),
}

# Key decoder: byte 0 bit 0 UTF-8, byte 1 the cut, then terminal bytes.
KEY_SEEDS = {
    "ascii": b"\x01\x00Yy E\r\x7f\x08\t",
    "cursor": b"\x01\x05\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1bOA\x1b[1;5C\x1b[2~\x1b[3~",
    "function": b"\x01\x09\x1bOP\x1bOQ\x1b[15~\x1b[17;2~\x1b[21;5~\x1b[[A\x1b[11^\x1b[24~",
    "alt-and-esc": b"\x00\x03\x1bx\x1b1\x1b\x1b\x1b[A\x1b\x1b",
    "keypad": b"\x01\x07\x1bOM\x1bOj\x1bOk\x1bOp\x1bOy\x1bOX",
    "utf8": b"\x01\x02\xc3\xa9\xe2\x94\x80\xc2\xb0\xf0\x9f\x98\x80\xe2",
    "control": b"\x01\x04\x00\x01\x03\x1c\x1d\x1e\x1f",
    "runaway": b"\x01\x06\x1b[" + b"1;" * 30 + b"~x\x1b[?1;2c\x1b[<0;1;1M",
}

# Path resolver: byte 0 the call, byte 1 the current place, then the path.
PATH_SEEDS = {
    "parse": b"\x00\x00C:\\SUB\\..\\IN.TXT",
    "open-dotdot": b"\x01\x00..\\..\\outside\\SECRET.TXT",
    "open-link": b"\x01\x00\\LINK.TXT",
    "open-through-link": b"\x01\x00C:\\OUT\\SECRET.TXT",
    "write-sub": b"\x02\x02X.TXT",
    "create": b"\x03\x00C:\\SUB\\NEW.DAT",
    "create-cd": b"\x03\x01E:\\KELDINST\\NEW.DAT",
    "mkdir": b"\x04\x00\\SUB\\DEEP\\NEWDIR",
    "chdir-deep": b"\x05\x00\\SUB\\DEEP\\..\\DEEP\\.",
    "chdir-link": b"\x05\x00\\SUB\\UP",
    "find-all": b"\x06\x00C:\\*.*",
    "find-sub": b"\x06\x02..\\*.?X?",
    "delete": b"\x07\x00C:/SUB/X.TXT",
    "long": b"\x05\x00\\" + b"ABCDEFGH\\" * 9,
}


# Small CD images (made with genisoimage): (name, extra options, files as
# path -> size). Sizes lie around block and chunk boundaries.
ISO_SEEDS = [
    ("plain", [], {"KELDINST/README.TXT": 10, "KELDINST/TENK.BIN": 10240}),
    ("hidden-sub", ["-hidden", "SECRET.TXT"],
     {"SECRET.TXT": 5, "SUB/INNER.TXT": 2049, "SUB/DEEP/X.DAT": 0}),
    ("joliet-rr", ["-J", "-joliet-long", "-R"],
     {"A long name for Joliet.txt": 7, "KELDINST/GAME.DAT": 4096}),
    ("level2", ["-iso-level", "2"], {"LONGFILENAME.TEXT": 1, "NAME.X": 2048}),
]


def iso_seeds():
    """The images of ISO_SEEDS, or none when genisoimage is missing."""
    if not shutil.which("genisoimage"):
        return {}
    seeds = {}
    for name, options, files in ISO_SEEDS:
        with tempfile.TemporaryDirectory() as tmp:
            tree = os.path.join(tmp, "tree")
            for path, size in files.items():
                full = os.path.join(tree, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(bytes((i * 7 + size) & 0xFF for i in range(size)))
                os.utime(full, (981173106, 981173106))
            image = os.path.join(tmp, "cd.iso")
            subprocess.run(["genisoimage", "-quiet", "-no-pad", "-o", image] + options + [tree],
                           check=True, env=dict(os.environ, TZ="UTC"))
            with open(image, "rb") as f:
                seeds[name] = f.read()
    return seeds


def write(name, seeds):
    d = os.path.join(HERE, "corpus", name)
    os.makedirs(d, exist_ok=True)
    for seed, data in seeds.items():
        with open(os.path.join(d, seed), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("program", PROGRAM_SEEDS)
    write("keys", KEY_SEEDS)
    write("paths", PATH_SEEDS)
    write("iso", iso_seeds())
