"""The reasons a mutant may survive, kept in reasons.txt.

An entry: its mark (equivalent: it cannot change what the program does;
out of reach: it changes it only where no suite on this kind of machine
can go) and its reason on one line, its file, then its lines as a diff
shows them (" |" the lines either side, "-|" as they are, "+|" as the
mutant leaves them), and a blank line after it.  A line may stand twice
in a file, so an entry is keyed by its lines and their neighbours, never
by a line number: it still holds when lines above it move.
"""
import dataclasses

MARKS = ("equivalent", "out of reach")


@dataclasses.dataclass(frozen=True)
class Reason:
    mark: str
    why: str
    key: tuple  # file, lines before, lines as they are, as the mutant leaves them, lines after
    line: int  # of the entry in its file


def key_of(mutant, text):
    was, now, before, after = mutant.lines(text)
    strip = lambda lines: tuple(line.rstrip() for line in lines)
    return (mutant.file, strip(before), strip(was.split("\n")), strip(now.split("\n")), strip(after))


def entry_of(mark, why, key):
    file, before, was, now, after = key
    lines = [f"{mark}: {why}", file]
    lines += [" |" + line for line in before] + ["-|" + line for line in was]
    lines += ["+|" + line for line in now] + [" |" + line for line in after]
    return "\n".join(lines) + "\n"


def read_reasons(text, name="reasons.txt"):
    """The entries of text, and what in it is no entry."""
    reasons, faults = [], []
    lines = text.split("\n")
    at = 0
    while at < len(lines):
        if not lines[at].strip() or lines[at].startswith("#"):
            at += 1
            continue
        first = at
        mark, _, why = lines[at].partition(": ")
        file = lines[at + 1] if at + 1 < len(lines) else ""
        parts = {" |": ([], []), "-|": [], "+|": []}
        at += 2
        while at < len(lines) and lines[at].strip():
            prefix, rest = lines[at][:2], lines[at][2:].rstrip()
            if prefix == " |":
                parts[" |"][1 if parts["-|"] else 0].append(rest)
            elif prefix in parts:
                parts[prefix].append(rest)
            else:
                faults.append(f"{name}:{at + 1}: not a line of an entry")
            at += 1
        if mark not in MARKS or not why or not parts["-|"] or not parts["+|"]:
            faults.append(f"{name}:{first + 1}: an entry needs a mark ({' or '.join(MARKS)}), "
                          "a reason, a file and its lines")
            continue
        before, after = parts[" |"]
        key = (file, tuple(before), tuple(parts["-|"]), tuple(parts["+|"]), tuple(after))
        reasons.append(Reason(mark, why, key, first + 1))
    return reasons, faults


def reasons_of(mutants, reasons, read, name="reasons.txt"):
    """The reason each mutant that has one is given, by its name, and a word
    on each reason that matches no mutant of the files as read gives them."""
    by_key = {}
    for m in mutants:
        by_key.setdefault(key_of(m, read(m.file)), []).append(m)
    given, faults = {}, []
    for reason in reasons:
        if reason.key not in by_key:
            faults.append(f"{name}:{reason.line}: matches no mutant of {reason.key[0]} "
                          f"today: {reason.key[2][0].strip()}")
            continue
        for m in by_key[reason.key]:
            given[m.name] = reason
    return given, faults
