"""The tokens of a C++ source, as the operators see it.

Comments and preprocessor lines are blanked before the text is cut into
tokens, and string and character literals are tokens of their own, so
that no operator ever edits a comment or a message.  What is a binary
operator or a template's angle is told by the layout the sources keep
(binary operators between blanks); whatever is taken wrongly fails to
build, and the runner drops it.
"""
import dataclasses
import re

PUNCTUATION = sorted(
    "<<= >>= :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= [ ] ( ) { } ; , . ? : "
    "< > + - * / % & | ^ ! ~ = #".split(), key=len, reverse=True)
NAME = re.compile(r"\w+")
NUMBER = re.compile(r"(0[xX][0-9a-fA-F']+|\d[\d']*)([uUlL]*)")


@dataclasses.dataclass
class Token:
    text: str
    start: int
    end: int
    kind: str  # name, number, char, string, punct


def masked(text):
    """The text with comments and preprocessor lines blanked, and the spans
    of its string and character literals."""
    out = list(text)
    strings = []
    at = 0
    line_start = True
    while at < len(text):
        c = text[at]
        if line_start and c == "#":
            end = at
            while True:  # a directive goes on past a backslash at a line's end
                end = text.find("\n", end)
                end = len(text) if end < 0 else end
                if end == 0 or text[end - 1] != "\\":
                    break
                end += 1
            for i in range(at, end):
                out[i] = " "
            at = end
            continue
        if c == "\n":
            line_start = True
            at += 1
            continue
        if c in " \t":
            at += 1
            continue
        line_start = False
        if text.startswith("//", at):
            end = text.find("\n", at)
            end = len(text) if end < 0 else end
            for i in range(at, end):
                out[i] = " "
            at = end
        elif text.startswith("/*", at):
            end = text.find("*/", at) + 2
            for i in range(at, end):
                if out[i] != "\n":
                    out[i] = " "
            at = end
        elif c in "\"'":
            end = at + 1
            while text[end] != c:
                end += 2 if text[end] == "\\" else 1
            end += 1
            strings.append((at, end))
            at = end
        else:
            at += 1
    return "".join(out), strings


def tokens_of(text):
    code, strings = masked(text)
    literal_at = dict(strings)
    tokens = []
    at = 0
    while at < len(code):
        c = code[at]
        if c.isspace():
            at += 1
        elif at in literal_at:
            end = literal_at[at]
            tokens.append(Token(text[at:end], at, end, "char" if c == "'" else "string"))
            at = end
        elif c.isalpha() or c == "_":
            found = NAME.match(code, at)
            tokens.append(Token(found.group(), at, found.end(), "name"))
            at = found.end()
        elif c.isdigit():
            found = NUMBER.match(code, at)
            tokens.append(Token(found.group(), at, found.end(), "number"))
            at = found.end()
        else:
            op = next(p for p in PUNCTUATION + [c] if code.startswith(p, at))
            tokens.append(Token(op, at, at + len(op), "punct"))
            at += len(op)
    return tokens


def partners(tokens):
    """The index of the partner of each bracket."""
    partner = {}
    stack = []
    for i, t in enumerate(tokens):
        if t.text in "([{":
            stack.append(i)
        elif t.text in ")]}" and stack:
            partner[stack[-1]] = i
            partner[i] = stack.pop()
    return partner


def template_angles(tokens):
    """The indexes of the < and > that are a template's, not comparisons."""
    angles = set()
    inside = {"name", "number"}
    for i, t in enumerate(tokens):
        if t.text != "<" or i == 0 or tokens[i - 1].kind != "name":
            continue
        depth, j = 1, i + 1
        while j < len(tokens) and depth:
            u = tokens[j]
            if u.text == "<":
                depth += 1
            elif u.text == ">":
                depth -= 1
            elif u.text == ">>":
                depth -= 2
            elif not (u.kind in inside or u.text in ("::", "*", "&", ",")):
                break
            j += 1
        if depth <= 0:
            angles.update((i, j - 1))
            angles.update(k for k in range(i, j) if tokens[k].text in ("<", ">", ">>"))
    return angles


class Code:
    """One file's text, its tokens and their brackets."""

    def __init__(self, text):
        self.text = text
        self.tokens = tokens_of(text)
        self.partner = partners(self.tokens)
        self.angles = template_angles(self.tokens)

    def spaced(self, token):
        """Whether blanks stand either side of the token: a binary operator's layout."""
        return self.text[token.start - 1: token.start].isspace() and \
            self.text[token.end: token.end + 1].isspace()

    def line_of(self, offset):
        return self.text.count("\n", 0, offset) + 1
