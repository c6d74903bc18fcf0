"""The statements of a source's function bodies, told apart by braces.

A block of code is a brace that follows a function's or a control's
parentheses, else, do, or another statement; a loop's body is one that
follows for, while or do.  The walk finds each statement with what the
operators need to know of it: whether it is the unbraced body of a
control, whether a loop runs it, and whether it is the last its loop's
body runs.  An if without else whose body is one statement is found
whole, and its body is then no statement of its own.
"""
import dataclasses

DECLARES = {"const", "constexpr", "static", "struct", "auto", "unsigned", "using", "typedef"}
NOT_A_TYPE = {"return", "else", "case", "do", "throw", "new", "delete"}
JUMPS = {"return", "break", "continue", "goto"}


@dataclasses.dataclass(frozen=True)
class Statement:
    first: int  # token indexes, the ; included
    last: int
    control_body: bool  # the unbraced body of an if, else, for or while
    in_loop: bool
    last_in_loop: bool  # a continue after it would change nothing

    def declares(self, code):
        """Whether it declares a name, so that it cannot be left out and build."""
        t = code.tokens
        if t[self.first].text in DECLARES:
            return True
        j = self.first
        while j + 2 < len(t) and t[j].kind == "name" and t[j + 1].text == "::":
            j += 2
        return t[j].kind == "name" and j + 1 < len(t) and t[j + 1].kind == "name" and \
            t[j].text not in NOT_A_TYPE

    def jumps(self, code):
        return code.tokens[self.first].text in JUMPS


@dataclasses.dataclass(frozen=True)
class Shape:
    statements: tuple
    whole_ifs: tuple  # (first, last) token indexes of each if dropped whole


def shape_of(code):
    """The statements of code, found once for every operator that asks."""
    if not hasattr(code, "shape"):
        code.shape = Walk(code).run()
    return code.shape


def code_blocks(code):
    """For each { that opens code, whether it is a loop's body."""
    t = code.tokens
    blocks = {}
    for i, token in enumerate(t):
        if token.text != "{" or token.kind != "punct":
            continue
        j = i - 1
        while j >= 0 and t[j].text in ("const", "noexcept", "override"):
            j -= 1
        prev = t[j] if j >= 0 else None
        if prev is None:
            continue
        if prev.text == ")" and j in code.partner:
            opener = code.partner[j] - 1
            head = t[opener].text if opener >= 0 else ""
            blocks[i] = head in ("for", "while")
        elif prev.text in ("else", "do"):
            blocks[i] = prev.text == "do"
        elif prev.text in (";", "{", "}") and enclosing_block(code, i, blocks) is not None:
            blocks[i] = False
    return blocks


def enclosing_block(code, i, blocks):
    """The innermost code block around token i, or None."""
    depth = 0
    for j in range(i - 1, -1, -1):
        token = code.tokens[j]
        if token.kind != "punct":
            continue
        if token.text == "}":
            depth += 1
        elif token.text == "{":
            if depth == 0:
                return j if j in blocks else None
            depth -= 1
    return None


def statement_end(code, i):
    """The ; that ends the statement starting at i."""
    t = code.tokens
    while i < len(t) and t[i].text != ";":
        if t[i].text in "([{" and i in code.partner:
            i = code.partner[i]
        i += 1
    return min(i, len(t) - 1)


class Walk:
    def __init__(self, code):
        self.code = code
        self.blocks = code_blocks(code)
        self.statements = []
        self.whole_ifs = []

    def run(self):
        code, t = self.code, self.code.tokens
        loops = []  # for each open brace: None if it holds no code, else whether in a loop
        i = 0
        braceless_loop = 0  # the token index up to which a braceless loop body runs
        start = None
        control_body = False
        dropped_whole = None
        while i < len(t):
            token = t[i]
            text = token.text
            if text == "{" and token.kind == "punct":
                in_loop = bool(loops and loops[-1]) or self.blocks.get(i, False) or braceless_loop > i
                if i not in self.blocks and i in code.partner and \
                        t[i - 1].text in ("=", "{", ",", "return", "("):
                    i = code.partner[i] + 1  # an initializer, skipped whole
                    continue
                loops.append(in_loop if i in self.blocks else None)
                start, control_body = None, False
                i += 1
                continue
            if text == "}" and token.kind == "punct":
                if loops:
                    loops.pop()
                start, control_body = None, False
                i += 1
                continue
            inside_code = bool(loops) and loops[-1] is not None
            if not inside_code:
                i += 1
                continue
            if start is None:
                if text in ("if", "while", "for", "switch") and i + 1 < len(t) and t[i + 1].text == "(":
                    close = code.partner.get(i + 1, i + 1)
                    if text in ("for", "while") and t[close + 1].text != "{":
                        braceless_loop = max(braceless_loop, statement_end(code, close + 1))
                    if text == "if" and t[close + 1].text != "{" and self.whole_if(i, close):
                        dropped_whole = close + 1
                    i = close + 1
                    control_body = t[i].text != "{" if i < len(t) else False
                    continue
                if text == "else":
                    control_body = i + 1 < len(t) and t[i + 1].text != "{"
                    i += 1
                    continue
                if text in ("case", "default"):
                    while i < len(t) and t[i].text != ":":
                        i += 1
                    i += 1
                    continue
                start = i
            end = statement_end(code, start)
            # The body of an if dropped whole is no statement of its own.
            if start != dropped_whole:
                self.statement(start, end, control_body,
                               bool(loops and loops[-1]) or braceless_loop > start,
                               self.ends_a_loop_body(end, braceless_loop))
            start, control_body = None, False
            i = end + 1
        return Shape(tuple(self.statements), tuple(self.whole_ifs))

    def statement(self, first, last, control_body, in_loop, last_in_loop):
        t = self.code.tokens
        if "*/" in self.code.text[t[first].start:t[last].end] or t[last].text != ";":
            return  # it could not be commented out
        self.statements.append(Statement(first, last, control_body, in_loop, last_in_loop))

    def ends_a_loop_body(self, end, braceless_loop):
        after = end + 1
        if end == braceless_loop:
            return True
        if after < len(self.code.tokens) and self.code.tokens[after].text == "}":
            return bool(self.blocks.get(self.code.partner.get(after)))
        return False

    def whole_if(self, i, close):
        """An if without else whose body is one statement: the check a hurried
        edit loses whole."""
        t = self.code.tokens
        end = statement_end(self.code, close + 1)
        after = t[end + 1].text if end + 1 < len(t) else ""
        if after == "else":
            return False
        if "*/" in self.code.text[t[i].start:t[end].end]:
            return False
        self.whole_ifs.append((i, end))
        return True
