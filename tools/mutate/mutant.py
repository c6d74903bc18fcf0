"""One mutant: one edit at one point of one file, whether the table holds
it or an operator made it.  Every part of the tool takes this and no other."""
import dataclasses

from lexer import tokens_of
from places import Point, collapsed, is_assembly, match, renamed, same_tokens


@dataclasses.dataclass(frozen=True)
class Mutant:
    file: str
    operator: str  # the generator's operator, or the kind of the table's slip
    start: int  # offsets of the text replaced, in the file as it is
    end: int
    replacement: str
    line: int
    name: str
    point: Point  # where it is, by meaning: what the table and the reasons name
    local_names: tuple = (frozenset(), frozenset())  # its function's locals, and all its names
    from_table: bool = False  # written by hand: one that does not build is a fault of the table

    def apply(self, text):
        return text[: self.start] + self.replacement + text[self.end:]

    def is_at(self, file, operator, point):
        """Whether a point written in the table or the reasons is this
        mutant's: its place, and its tokens with the locals renamed."""
        mine = self.point
        if (file, operator, point.place) != (self.file, self.operator, mine.place):
            return False
        if point.place.startswith("#"):
            return [collapsed(x) for x in (point.before, point.was, point.now, point.after)] == \
                [collapsed(x) for x in (mine.before, mine.was, mine.now, mine.after)]
        before, was, after = tokens_of(point.before), tokens_of(point.was), tokens_of(point.after)
        theirs = tokens_of(mine.before) + tokens_of(mine.was) + tokens_of(mine.after)
        if (len(before), len(was), len(after)) != \
                (len(tokens_of(mine.before)), len(tokens_of(mine.was)), len(tokens_of(mine.after))):
            return False
        binding = match(before + was + after, theirs, self.local_names, len(before), len(was))
        return binding is not None and same_tokens(tokens_of(renamed(point.now, binding)),
                                                   tokens_of(mine.now), is_assembly(was))


def mutants_at(file, places, edits, from_table=False):
    """Each edit (operator, start, end, replacement, name) as a mutant, its
    point told from any other of the same text by its place's #2, #3..."""
    found, seen, numbers = [], {}, {}
    for operator, start, end, replacement, name in edits:
        point = places.point_of(start, end, replacement)
        seen[(operator, point)] = n = seen.get((operator, point), 0) + 1
        if n > 1:
            point = dataclasses.replace(point, place=f"{point.place}#{n}")
        line = places.code.line_of(start)
        if name is None:
            numbers[(line, operator)] = number = numbers.get((line, operator), 0) + 1
            name = f"{file}:{line}:{operator}:{number}"
        token = next((k for k, t in enumerate(places.code.tokens) if t.end > start), 0)
        found.append(Mutant(file, operator, start, end, replacement, line, name, point,
                            places.locals_of(places.function_of(token)), from_table))
    return found
