"""One mutant: one edit at one place of one file, whether the table holds
it or an operator made it.  Every part of the tool takes this and no other."""
import dataclasses

CONTEXT = 2  # lines either side of a mutant that key its kept reason


@dataclasses.dataclass(frozen=True)
class Mutant:
    file: str
    operator: str  # the generator's operator, or the kind of the table's slip
    start: int  # offsets of the text replaced, in the file as it is
    end: int
    replacement: str
    line: int
    name: str
    from_table: bool = False  # written by hand: one that does not build is a fault of the table

    def apply(self, text):
        return text[: self.start] + self.replacement + text[self.end:]

    def lines(self, text):
        """The lines it touches as they are, as it leaves them, and CONTEXT
        lines either side."""
        first = text.rfind("\n", 0, self.start) + 1
        last = text.find("\n", self.end)
        last = len(text) if last < 0 else last
        was = text[first:last]
        now = was[: self.start - first] + self.replacement + was[self.end - first:]
        before = text[:first].split("\n")[:-1][-CONTEXT:]
        after = text[last + 1:].split("\n")[:CONTEXT] if last < len(text) else []
        return was, now, before, after


def by_text(file, text, name, operator, find, replace):
    """The table's edit as a mutant of text, or None where find is not in it
    exactly once."""
    if text.count(find) != 1:
        return None
    start = text.find(find)
    return Mutant(file, operator, start, start + len(find), replace,
                  text.count("\n", 0, start) + 1, name, from_table=True)
