"""The reasons a mutant may survive, kept in reasons.txt.

An entry names the mutants it excuses, a line each (its file, its
operator or the table's kind, and its point: the place, the expression
around the edit, the text as it is and as the mutant leaves it), and
says why on the indented line below them: its mark (equivalent: it
cannot change what the program does; out of reach: it changes it only
where no suite on this kind of machine can go) and its reason.
"""
import dataclasses

from places import read_point

MARKS = ("equivalent", "out of reach")


@dataclasses.dataclass(frozen=True)
class Reason:
    mark: str
    why: str
    file: str
    operator: str
    point: object  # a places.Point
    line: int  # of the mutant's line in reasons.txt


def mutant_line(mutant):
    return f"{mutant.file} {mutant.operator} {mutant.point}"


def entry_of(mark, why, mutants):
    return "\n".join([mutant_line(m) for m in mutants] + [f"    {mark}: {why}"]) + "\n"


def read_reasons(text, name="reasons.txt"):
    """The entries of text, one Reason per mutant's line, and what in it is
    no entry."""
    reasons, faults, waiting = [], [], []
    for number, line in enumerate(text.split("\n"), 1):
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("    "):
            mark, _, why = line.strip().partition(": ")
            if mark not in MARKS or not why or not waiting:
                faults.append(f"{name}:{number}: a reason needs a mark ({' or '.join(MARKS)}), "
                              "its words, and the mutants' lines above it")
            reasons += [Reason(mark, why, *mutant) for mutant in waiting]
            waiting = []
            continue
        file, _, rest = line.partition(" ")
        operator, _, point = rest.partition(" ")
        if read_point(point) is None:
            faults.append(f"{name}:{number}: not a mutant's line (FILE OPERATOR PLACE: `WAS => NOW`)")
            continue
        waiting.append((file, operator, read_point(point), number))
    faults += [f"{name}:{line}: a mutant's line with no reason below it" for *_, line in waiting]
    return reasons, faults


def reasons_of(mutants, reasons, name="reasons.txt"):
    """The reason each mutant that has one is given, by its name, and a word
    on each reason that finds no mutant of today's source.  A reason goes
    to the mutants with its very names; where none has them, to those
    with their function's locals renamed that no other reason names."""
    given, faults, renamed = {}, [], []
    for reason in reasons:
        found = [m for m in mutants if m.is_at(reason.file, reason.operator, reason.point)]
        exact = [m for m in found if m.point == reason.point]
        given.update((m.name, reason) for m in exact)
        if not exact:
            renamed.append((reason, found))
    for reason, found in renamed:
        found = [m for m in found if m.name not in given]
        if not found:
            faults.append(f"{name}:{reason.line}: finds no mutant of {reason.file} today: "
                          f"{reason.operator} {reason.point}")
        given.update((m.name, reason) for m in found)
    return given, faults
