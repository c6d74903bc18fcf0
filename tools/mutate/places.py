"""Where an edit is, by what it changes: its place (the function, the
declaration, the row of the outcome table or the directive it is in),
the expression around it, and its text as it is and as the edit leaves it.

A point is written on one line, `PLACE: BEFORE `WAS => NOW` AFTER`, the
table's slips and the reasons alike.  A place is Type::function, the name
a declaration declares (with the index of an entry of its braced list:
fixed_header[13]), Enum::member, a row of a table of macro calls by its
first argument (TARVEK_OUTCOME(fixed)), `#directive NAME`, or asm for the
start-up's lines, shown with two lines either side.  The same point twice
in one place is told apart as PLACE#2, #3...

A point is found by its place's name and its tokens, never by a line or
an offset, so that it holds where a function moves, and its tokens
compare so that it holds where a message is reworded or a local renamed:
a string stands for any string (but in assembly, whose lines are
strings), and a name the function no longer holds stands for one of its
locals, the same one throughout.
"""
import dataclasses
import re

from lexer import Code, masked, tokens_of
from statements import code_blocks

NOT_A_FUNCTION = {"if", "while", "for", "switch", "catch", "sizeof", "decltype", "alignof",
                  "static_assert", "asm", "return", "noexcept"}
NOT_A_LOCAL = NOT_A_FUNCTION | {"else", "case", "do", "throw", "new", "delete", "goto"}
DECLARATION_ENDS = {"=", ";", ",", ")", "[", ":", "{"}
POINT = re.compile(r"^(?P<place>.+?): (?P<before>[^`]*)`(?P<was>.*?) => (?P<now>.*)`(?P<after>[^`]*)$")


@dataclasses.dataclass(frozen=True)
class Point:
    place: str
    before: str
    was: str
    now: str
    after: str

    def __str__(self):
        return f"{self.place}: {self.before}`{self.was} => {self.now}`{self.after}"


def point(place, before, was, now, after):
    """A point, a blank between its edit and the code either side."""
    return Point(place, before + " " if before else "", was, now, " " + after if after else "")


def read_point(text):
    """A point written on one line, or None."""
    found = POINT.match(text.strip())
    return Point(*found.group("place", "before", "was", "now", "after")) if found else None


def shown(text):
    """Code on one line: comments gone, blanks one space."""
    return re.sub(r"\s+", " ", masked(text)[0]).strip()


@dataclasses.dataclass
class Scope:
    name: str
    kind: str  # function, type, enum
    first: int  # token indexes of its braces
    last: int
    params: tuple = ()  # token indexes of a function's parentheses


class Places:
    """One file's places: its functions, types and declarations, each
    function's locals, and the rows of a table of macro calls."""

    def __init__(self, text):
        self.code = code = Code(text)
        self.blocks = code_blocks(code)
        self.scopes = list(self.find_scopes())
        self.rows = self.find_rows()
        self.locals = {}
        self.places = {}

    # Scopes.
    def find_scopes(self):
        t, partner = self.code.tokens, self.code.partner
        for i, token in enumerate(t):
            if token.text != "{" or token.kind != "punct" or i not in partner:
                continue
            j = i - 1
            while j >= 0 and t[j].text in ("const", "noexcept", "override"):
                j -= 1
            if j >= 0 and t[j].text == ")" and j in partner:
                name = partner[j] - 1
                if name >= 0 and t[name].kind == "name" and t[name].text not in NOT_A_FUNCTION:
                    yield Scope(t[name].text, "function", i, partner[i], (partner[j], j))
                continue
            head = self.statement_start(i)
            if t[head].text in ("struct", "class", "union", "enum"):
                k = head + 1
                while t[k].text in ("class", "struct") or t[k].text == "[":
                    k = partner[k] + 1 if t[k].text == "[" else k + 1
                yield Scope(t[k].text, "enum" if t[head].text == "enum" else "type", i, partner[i])

    def find_rows(self):
        """The rows of a table written as calls of a macro, one after
        another from the start of a file, outside any braces: the index of
        each row's parenthesis, and its place, NAME(its first argument)."""
        t, partner = self.code.tokens, self.code.partner
        k, rows = 0, {}
        while k + 2 < len(t) and t[k].kind == "name" and t[k + 1].text == "(" and k + 1 in partner:
            close = partner[k + 1]
            if close + 1 < len(t) and t[close + 1].kind != "name":
                return {}  # a declaration or a statement: no table
            rows[k + 1] = f"{t[k].text}({t[k + 2].text})"
            k = close + 1
        return rows if k == len(t) else {}

    def row_of_call(self, i):
        return next((place for paren, place in self.rows.items()
                     if paren < i <= self.code.partner[paren]), None)

    def statement_start(self, i):
        t = self.code.tokens
        j = i - 1
        while j >= 0 and t[j].text not in (";", "{", "}"):
            j -= 1
        return j + 1

    def around(self, i):
        """The scopes around token i, outermost first."""
        return [s for s in self.scopes if s.first < i < s.last]

    def function_of(self, i):
        scopes = [s for s in self.around(i) if s.kind == "function"]
        return scopes[-1] if scopes else None

    # Places.
    def place_of(self, i):
        """The name of the place of token i."""
        if i not in self.places:
            self.places[i] = self.find_place(i)
        return self.places[i]

    def find_place(self, i):
        scopes = self.around(i)
        outer = [s.name for s in scopes if s.kind != "function"]
        function = self.function_of(i)
        if function:
            outer = [s.name for s in scopes if s.kind == "type" and s.first < function.first]
            return "::".join(outer + [function.name])
        if self.row_of_call(i):
            return self.row_of_call(i)
        if scopes and scopes[-1].kind == "enum":
            return "::".join(outer + [self.enumerator_of(i, scopes[-1])])
        return "::".join(outer + [self.declared_at(i)])

    def enumerator_of(self, i, scope):
        t = self.code.tokens
        k = i
        while k > scope.first + 1 and t[k - 1].text != ",":
            k -= 1
        return t[k].text

    def declared_at(self, i):
        """The name a declaration outside any function declares, and where
        in its braced list token i is: the first list with more than one
        entry gives the index."""
        t, partner = self.code.tokens, self.code.partner
        first, lists = i, []
        while first > 0:
            k = first - 1
            if t[k].text == "}" and self.initializer(partner.get(k)):
                first = partner[k]
            elif t[k].text == "{" and self.initializer(k):
                lists.append(k)
                first = k
            elif t[k].text in (";", "{", "}"):
                break
            else:
                first = k
        name, k = "", first
        while k < len(t) and t[k].text not in ("=", "{", ";", "[", "("):
            name = t[k].text if t[k].kind == "name" else name
            k += 1
            if t[k - 1].text == "alignas" or t[k - 1].text == "[" and t[k].text == "[":
                k = partner[k] + 1  # alignas(N) or [[attribute]]: not the declared name
        name = name or t[first].text
        for brace in reversed(lists):
            entries = self.entries(brace)
            entry = next((n for n, (a, z) in enumerate(entries) if a <= i <= z), None)
            if len(entries) > 1 and entry is not None:
                return f"{name}[{entry}]"
        return name

    def initializer(self, brace):
        """Whether the { at brace opens a braced list."""
        t = self.code.tokens
        return brace is not None and t[brace].text == "{" and brace > 0 and \
            t[brace - 1].text in ("=", "{", ",", "(", "return") and not self.opens_code(brace)

    def entries(self, brace):
        """The (first, last) tokens of each entry of a braced list."""
        t, partner = self.code.tokens, self.code.partner
        found, start, k = [], brace + 1, brace + 1
        while k < partner[brace]:
            if t[k].text in "([{" and k in partner:
                k = partner[k] + 1
                continue
            if t[k].text == ",":
                found.append((start, k))
                start = k + 1
            k += 1
        if start < partner[brace]:
            found.append((start, partner[brace] - 1))
        return found

    # Locals.
    def locals_of(self, function):
        """The names a function declares (its parameters and its own), and
        every name it holds: a name of a point stands for a local only when
        the function no longer holds it."""
        if function is None:
            return frozenset(), frozenset()
        if function.first not in self.locals:
            t = self.code.tokens
            found = set()
            for k in range(function.params[0] + 1, function.last):
                if t[k].kind != "name" or k + 1 >= len(t) or t[k + 1].text not in DECLARATION_ENDS:
                    continue
                prev = t[k - 1]
                if prev.kind == "name" and prev.text not in NOT_A_LOCAL or \
                        prev.text in ("*", "&") and not self.code.spaced(prev) or \
                        prev.text == ">" and k - 1 in self.code.angles:
                    found.add(t[k].text)
            held = {u.text for u in t[function.params[0]:function.last] if u.kind == "name"}
            self.locals[function.first] = frozenset(found), frozenset(held)
        return self.locals[function.first]

    # Points.
    def point_of(self, start, end, replacement):
        """The point of an edit that replaces text[start:end]."""
        code, t = self.code, self.code.tokens
        text = code.text
        directive = directive_at(text, start)
        if directive:
            return directive_point(text, directive, start, end, replacement)
        first = next(k for k, token in enumerate(t) if token.end > start)
        last = max(first, max(k for k, token in enumerate(t) if token.start < end) if end > start else first)
        was_text = text[t[first].start:t[last].end]
        now_text = text[t[first].start:start] + replacement + text[end:t[last].end]
        if first == last and t[first].kind == "string":
            # A line of assembly, shown with the two either side.
            before = " ".join(u.text for u in t[max(0, first - 2):first] if u.kind == "string")
            after = " ".join(u.text for u in t[last + 1:last + 3] if u.kind == "string")
            return point(self.place_of(first), before, was_text, now_text, after)
        lo, hi = self.context(first, last)
        before = shown(text[t[lo].start:t[first].start]) if lo < first else ""
        after = shown(text[t[last].end:t[hi].end]) if hi > last else ""
        return point(self.place_of(first), before, shown(was_text), shown(now_text), after)

    def context(self, first, last):
        """The tokens around an edit that show where it is: those of its
        statement (an if's condition without its body, or its body without
        the condition), or of its entry of a braced list."""
        t, partner = self.code.tokens, self.code.partner
        lo = first
        while lo > 0:
            k = lo - 1
            text = t[k].text
            if text in (";", "else", "do", "{") or text == "," and self.in_list(k) or \
                    text == "(" and k in self.rows or \
                    text == "}" and not self.initializer(partner.get(k)):
                break
            if text in (")", "]", "}") and k in partner:
                if text == ")" and self.control_head(partner[k]):
                    break
                lo = partner[k]
                continue
            lo = k
        hi = last
        if t[last].text not in (";", "}"):
            while hi + 1 < len(t):
                k = hi + 1
                text = t[k].text
                if text in (";", "}") or text == "," and self.in_list(k) or \
                        text == ")" and partner.get(k) in self.rows or \
                        text == "{" and not self.initializer(k):
                    break
                if text in ("(", "[", "{") and k in partner:
                    hi = partner[k]
                    continue
                hi = k
                if text == ")" and k in partner and self.control_head(partner[k]):
                    break
        return lo, hi

    def control_head(self, paren):
        return paren > 0 and self.code.tokens[paren - 1].text in ("if", "while", "for", "switch")

    def in_list(self, k):
        """Whether the comma at k parts the entries of a braced list, an
        enum or a row."""
        t, partner = self.code.tokens, self.code.partner
        depth = 0
        for j in range(k - 1, -1, -1):
            if t[j].text in (")", "]", "}") and j in partner:
                depth += 1
            elif t[j].text in ("(", "[", "{") and j in partner:
                if depth == 0:
                    return t[j].text == "{" or j in self.rows
                depth -= 1
        return False

    def opens_code(self, k):
        return k in self.blocks or any(s.first == k for s in self.scopes)

    # Finding a point.
    def find(self, wanted):
        """Where a point written by hand is today: (start, end, replacement)
        of each place whose tokens match it, those with its very names if
        any has them, else those with the function's locals renamed.  A
        place NAME#N is the Nth of the places that match."""
        place, nth = re.fullmatch(r"(.+?)(?:#(\d+))?", wanted.place).groups()
        wanted = Point(place, *(self.resolved(part) for part in
                                (wanted.before, wanted.was, wanted.now, wanted.after)))
        found = self.find_directive(wanted) if place.startswith("#") else self.find_tokens(wanted)
        exact = [(start, end, now) for start, end, now, binding in found
                 if all(a == b for a, b in binding.items())]
        found = exact or [(start, end, now) for start, end, now, _ in found]
        if nth:
            return found[int(nth) - 1:int(nth)]
        return found

    def find_tokens(self, point):
        before, was, after = (tokens_of(part) for part in (point.before, point.was, point.after))
        pattern, t = before + was + after, self.code.tokens
        found = []
        for k in range(len(t) - len(pattern) + 1 if pattern else 0):
            place = self.place_of(k)
            if place != point.place and not place.startswith(point.place + "["):
                continue
            names = self.locals_of(self.function_of(k))
            binding = match(pattern, t[k:k + len(pattern)], names, len(before), len(was))
            if binding is None:
                continue
            first, last = k + len(before), k + len(before) + len(was) - 1
            if was:
                start, end = t[first].start, t[last].end
            else:  # an insertion, after the tokens before it
                start = end = t[first - 1].end
            found.append((start, end, renamed(point.now, binding), binding))
        return found

    def resolved(self, text):
        """@ROW.before_name or @ROW.after_name: that field of a row of the
        named table, as it is today."""
        return re.sub(r"@(\w+)\.(\w+)", lambda m: self.field_text(*m.groups()), text)

    def field_text(self, row, field):
        t = self.code.tokens
        for paren, place in self.rows.items():
            if place.endswith(f"({row})"):
                macro = t[paren - 1].text
                named = re.search(rf"\b{macro}\((\w+(?:, \w+)*)\)", self.code.text)
                fields = named.group(1).split(", ") if named else []
                entries = self.entries(paren)
                if field in fields and len(fields) == len(entries):
                    first, last = entries[fields.index(field)]
                    last -= t[last].text == ","
                    return self.code.text[t[first].start:t[last].end]
        return f"@{row}.{field}"

    def find_directive(self, point):
        found = []
        for line in re.finditer(r"^#.*$", self.code.text, re.M):
            body = without_comment(line.group())
            if directive_name(body) != point.place:
                continue
            for at in (m.start() for m in re.finditer(re.escape(point.was), body)):
                if collapsed(body[:at]) == point.before.strip() and \
                        collapsed(body[at + len(point.was):]) == point.after.strip():
                    found.append((line.start() + at, line.start() + at + len(point.was), point.now, {}))
        return found



def match(pattern, tokens, names, was_at, was_length):
    """The renaming of locals under which tokens are the pattern, or None.
    A string stands for any string, but in assembly, whose lines are
    strings."""
    binding, taken = {}, {}
    lines = is_assembly(pattern[was_at:was_at + was_length])
    for wanted, token in zip(pattern, tokens):
        if wanted.text == token.text:
            if token.kind == "name" and binding.get(wanted.text, token.text) != token.text:
                return None
            continue
        if wanted.kind == token.kind == "string" and not lines:
            continue
        if wanted.kind == token.kind == "name" and token.text in names[0] and \
                wanted.text not in names[1] and \
                binding.setdefault(wanted.text, token.text) == token.text and \
                taken.setdefault(token.text, wanted.text) == wanted.text:
            continue
        return None
    return binding


def is_assembly(was):
    """Whether the text an edit changes is a line of assembly: one string."""
    return len(was) == 1 and was[0].kind == "string"


def same_tokens(wanted, tokens, lines):
    return len(wanted) == len(tokens) and all(
        a.text == b.text or a.kind == b.kind == "string" and not lines for a, b in zip(wanted, tokens))


def renamed(text, binding):
    if not binding:
        return text
    return re.sub(r"\b\w+\b", lambda m: binding.get(m.group(), m.group()), text)


def directive_at(text, offset):
    line_start = text.rfind("\n", 0, offset) + 1
    line_end = text.find("\n", offset)
    line = text[line_start:len(text) if line_end < 0 else line_end]
    return (line_start, without_comment(line)) if line.startswith("#") else None


def without_comment(line):
    return line.split("//")[0].rstrip()


def collapsed(text):
    return re.sub(r"\s+", " ", text).strip()


def directive_name(line):
    return "#" + " ".join(line[1:].split()[:2])


def directive_point(text, directive, start, end, replacement):
    """A directive's point: the whole line around the edit."""
    line_start, line = directive
    return point(directive_name(line), collapsed(line[:start - line_start]), text[start:end],
                 replacement, collapsed(line[end - line_start:]))
