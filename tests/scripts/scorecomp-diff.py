#!/usr/bin/env python3
"""Runs two scorecomp binaries on the same scores and compares every byte of
their standard output and standard error and their exit status.

    tests/scripts/scorecomp-diff.py OLD NEW [COUNT] [SEED] [FILE...]

The scores: the fuzz corpus, the FILEs given (the benchmark score, say), and
COUNT (default 5000) scores made from SEED: valid voices, then mutated token
by token (tokens dropped, doubled, swapped, replaced by any other), one in 25
of them big enough to be read in several pieces, each run with one of a few
sets of options. Prints the number of runs
compared and every difference; exits 1 when there is one."""

import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(ROOT, "tests", "corpus")

KEYWORDS = ["VCO", "END", "TIE", "REST", "KEY", "SIG", "FINAL", "PATCH", "PARAM", "CCONT", "BEND",
            "POFF", "METRO", "CPARAM", "DXPARAM", "DXCPARAM", "NOTE", "NOTED", "KAT", "CAT", "CHAN"]
PITCHES = ["C", "D", "E", "F#", "Bb", "LA", "HG", "Ab", "Db", "Cb", "X", "Q", "C##", "LLC", "HHHB"]
DURATIONS = ["q", "e", "s", "h", "w", "dq", "de", "t", "x", "qq", "ddq"]
NUMBERS = ["0", "1", "12", "64", "127", "255", "32767", "32768", "40000", "0x7F", "0x8000", "0x10000",
           "0x", "0xg", "007", "-1"]
OTHERS = [",", "\"name\"", "\"open", "name", "a_b#", "#", "# remark", "@include inc.sc", "@include nothere.sc",
          "@ include  inc.sc", "@inc", "\x1a", "\x80", "!", "\r", "w" * 40]
OPTION_SETS = [[], ["-d"], ["-m"], ["-d", "-m"], ["-d", "-m", "-s", "3", "-p", "7"], ["-s", "-2", "-m"]]


def value(r):
    return r.choice([r.choice(NUMBERS[:9]), r.choice(PITCHES[:8]), r.choice(DURATIONS[:6])])


def statement(r):
    k = r.randrange(14)
    if k < 6:
        head = r.choice(["", "NOTE ", "NOTED "]) + value(r)
        dur = value(r) + ("," + value(r) if r.random() < 0.4 else "")
        vel = " " + value(r) if r.random() < 0.6 else ""
        return "%s %s%s" % (head, dur, vel)
    counts = {"REST": 1, "TIE": 1, "PATCH": 1, "METRO": 1, "CHAN": 1, "PARAM": 2, "BEND": 2, "CAT": 2,
              "CCONT": 3, "CPARAM": 3, "KAT": 3, "DXPARAM": 4, "DXCPARAM": 5}
    if k == 6:
        return "SIG %s %s" % (r.choice(["3", "4", "0", "300"]), r.choice(["4", "8", "3", "0x10"]))
    if k == 7:
        return "KEY " + r.choice(["C", "G", "F#", "Db", "Bb", "E", "X", "q"])
    if k == 8:
        return r.choice(["FINAL", "POFF 3", "POFF 0x10"])
    word = r.choice(list(counts))
    return " ".join([word] + [value(r) for _ in range(counts[word])])


def score(r):
    lines = []
    for _ in range(r.randrange(1, 4)):
        lines.append("VCO" + r.choice(["", " bass", " kat", " CHAN", " \"x\""]))
        for _ in range(r.randrange(0, 12)):
            lines.append(r.choice(["\t", "  ", ""]) + statement(r))
            if r.random() < 0.05:
                lines.append(r.choice(["", "# c", "   ", "@include inc.sc"]))
        lines.append("END")
    return lines


def mutate(r, lines):
    tokens = [t for line in lines for t in line.split(" ") + ["\n"]]
    for _ in range(r.randrange(0, 4)):
        if not tokens:
            break
        at = r.randrange(len(tokens))
        k = r.randrange(5)
        any_token = r.choice(KEYWORDS + PITCHES + DURATIONS + NUMBERS + OTHERS + ["\n"])
        if k == 0:
            del tokens[at]
        elif k == 1:
            tokens.insert(at, tokens[at])
        elif k == 2:
            other = r.randrange(len(tokens))
            tokens[at], tokens[other] = tokens[other], tokens[at]
        elif k == 3:
            tokens[at] = any_token
        else:
            tokens.insert(at, any_token)
    pieces = []
    for t in tokens:
        pieces.append(t if t == "\n" or not pieces or pieces[-1].endswith("\n") else " " + t)
    text = "".join(pieces)
    if r.random() < 0.3:
        text = text.replace("\n", "\r\n")
    if r.random() < 0.2:
        text = text.rstrip("\n")
    return text.encode("latin-1")


def filler(r):
    """A statement that is always accepted."""
    number = lambda: str(r.randrange(0, 10 ** r.randrange(1, 5)))
    return r.choice(["note %s %s %s" % (r.choice(PITCHES[:6]), r.choice(DURATIONS[:6]), number()),
                     "%s %s,%s" % (r.choice(PITCHES[:6]), number(), number()), "rest " + number(),
                     "ccont %s %s %s" % (number(), number(), number()), "# " + "x" * r.randrange(0, 40), ""])


def big_score(r, work):
    """A score of 60 to 200 KB, so that lines and errors fall across the
    64 KB reads of the file, with a big include file now and then."""
    lines = ["VCO big"]
    size, limit = 0, r.randrange(60000, 200000)
    while size < limit:
        lines.append(r.choice(["\t", "", "  "]) + filler(r))
        size += len(lines[-1]) + 1
    if r.random() < 0.3:
        with open(os.path.join(work, "biginc.sc"), "wb") as f:
            f.write(mutate(r, [filler(r) for _ in range(r.randrange(3000, 9000))]))
        lines.insert(r.randrange(1, len(lines)), "@include biginc.sc")
    lines.append("END")
    head = "\n".join(lines[:-12]) + "\n"
    if r.random() < 0.3:
        head = head.replace("\n", "\r\n")
    return head.encode("latin-1") + mutate(r, lines[-12:])


def run(binary, args, cwd):
    p = subprocess.run([binary] + args, cwd=cwd, capture_output=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def main():
    old, new = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    files = [os.path.abspath(f) for f in sys.argv[5:]]
    old, new = os.path.abspath(old), os.path.abspath(new)
    r = random.Random(seed)
    work = tempfile.mkdtemp(prefix="scorecomp-diff.")
    for name in os.listdir(os.path.join(CORPUS, "include")):
        shutil.copy(os.path.join(CORPUS, "include", name), work)
    corpus_dir = os.path.join(CORPUS, "scorecomp")
    cases = [(os.path.join(corpus_dir, f), opts) for f in sorted(os.listdir(corpus_dir))
             for opts in OPTION_SETS]
    cases += [(f, opts) for f in files for opts in ([], ["-d", "-m"])]
    for k in range(count):
        path = os.path.join(work, "case%d.sc" % (k % 50))
        with open(path, "wb") as f:
            f.write(big_score(r, work) if k % 25 == 0 else mutate(r, score(r)))
        cases.append((path, r.choice(OPTION_SETS)))
        if k % 50 == 49 or k == count - 1:
            differences = compare(old, new, cases, work)
            if differences:
                return 1
            cases = []
    print("compared %d runs: %s" % (compared, ", ".join("%d %s" % (n, o) for o, n in sorted(outcomes.items()))))
    return 0


compared = 0
outcomes = {}


def compare(old, new, cases, work):
    global compared
    differences = 0
    for path, opts in cases:
        args = opts + [path]
        a, b = run(old, args, work), run(new, args, work)
        compared += 1
        outcome = "syntax errors" if b"syntax error" in a[2] else "other errors" if a[0] else "accepted"
        outcomes[outcome] = outcomes.get(outcome, 0) + 1
        if a != b:
            differences += 1
            print("DIFFERENT: %s %s" % (" ".join(opts), path))
            keep = os.path.join(work, "different%d.sc" % compared)
            shutil.copy(path, keep)
            print("  kept as %s; status %d / %d" % (keep, a[0], b[0]))
            for what, x, y in (("stdout", a[1], b[1]), ("stderr", a[2], b[2])):
                if x != y:
                    print("  %s old: %r\n  %s new: %r" % (what, x[-300:], what, y[-300:]))
    return differences


if __name__ == "__main__":
    sys.exit(main())
