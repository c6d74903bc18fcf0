"""Mutants of the program's sources by rule, for tools/mutate/mutate.py.

Each mutant is one edit at one place of one file: a comparison, arithmetic
or logical operator replaced; a constant moved by one or made 0; a
condition negated; a statement commented out, or followed by break or
continue inside a loop; two arguments of a call swapped; and in the DOS
start-up's assembly, an instruction commented out, a jump's condition
turned, a constant moved.  Comments, preprocessor lines and the texts of
the messages are left alone: the suites compare every message byte for
byte.  What is an operator, a call or a statement is told by the layout
the sources keep (binary operators between blanks); whatever is taken
wrongly fails to build, and the tool drops it.
"""
import dataclasses
import re

CONTEXT = 2  # lines either side of a mutant that key its kept reason


@dataclasses.dataclass(frozen=True)
class Mutant:
    file: str
    kind: str
    start: int  # offsets of the text replaced, in the file as it is
    end: int
    replacement: str
    line: int
    number: int  # of its kind on its line, for a name of its own

    @property
    def name(self):
        return f"{self.file}:{self.line}:{self.kind.replace(' ', '-')}:{self.number}"

    def apply(self, text):
        return text[: self.start] + self.replacement + text[self.end:]

    def lines(self, text):
        """The lines it touches as they are, as it leaves them, and CONTEXT
        lines either side: what its kept reason is keyed by."""
        first = text.rfind("\n", 0, self.start) + 1
        last = text.find("\n", self.end)
        last = len(text) if last < 0 else last
        was = text[first:last]
        now = was[: self.start - first] + self.replacement + was[self.end - first:]
        before = text[:first].split("\n")[:-1][-CONTEXT:]
        after = text[last + 1:].split("\n")[:CONTEXT] if last < len(text) else []
        return was, now, before, after


KEYWORDS = {
    "if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "static_cast",
    "reinterpret_cast", "const_cast", "dynamic_cast", "asm", "catch", "case", "default", "do",
    "else", "noexcept", "static_assert", "alignas", "new", "delete", "throw", "operator",
}
NOT_A_TYPE = {"return", "else", "case", "do", "throw", "new", "delete"}
DECLARES = {"const", "constexpr", "static", "struct", "auto", "unsigned", "using", "typedef"}
COMPARISONS = {"==": ("!=",), "!=": ("==",), "<": ("<=", ">="), "<=": ("<", ">"),
               ">": (">=", "<="), ">=": (">", "<")}
ARITHMETIC = {"+": ("-",), "-": ("+",), "*": ("/",), "/": ("*",), "%": ("/",),
              "&": ("|",), "|": ("&",), "^": ("|",)}
LOGICAL = {"&&": ("||",), "||": ("&&",)}
STEPS = {"++": ("--",), "--": ("++",), "+=": ("-=",), "-=": ("+=",), "|=": ("&=",), "&=": ("|=",)}
JUMPS = {"jz": "jnz", "jnz": "jz", "je": "jne", "jne": "je", "jc": "jnc", "jnc": "jc",
         "jb": "jae", "jae": "jb", "ja": "jbe", "jbe": "ja", "jl": "jge", "jge": "jl",
         "jg": "jle", "jle": "jg", "js": "jns", "jns": "js"}
PUNCTUATION = sorted(
    "<<= >>= :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= [ ] ( ) { } ; , . ? : "
    "< > + - * / % & | ^ ! ~ = #".split(), key=len, reverse=True)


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
    literal_at = {start: end for start, end in strings}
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
            found = re.compile(r"\w+").match(code, at)
            tokens.append(Token(found.group(), at, found.end(), "name"))
            at = found.end()
        elif c.isdigit():
            found = re.compile(r"(0[xX][0-9a-fA-F']+|\d[\d']*)([uUlL]*)").match(code, at)
            tokens.append(Token(found.group(), at, found.end(), "number"))
            at = found.end()
        else:
            op = next(p for p in PUNCTUATION + [c] if code.startswith(p, at))
            tokens.append(Token(op, at, at + len(op), "punct"))
            at += len(op)
    return tokens


def matching(tokens):
    """Index of the partner of each bracket, and which < > pairs are a
    template's."""
    partner = {}
    stack = []
    for i, t in enumerate(tokens):
        if t.text in "([{":
            stack.append(i)
        elif t.text in ")]}" and stack:
            partner[stack[-1]] = i
            partner[i] = stack.pop()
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
    return partner, angles


def is_operand_end(token):
    return token.kind in ("name", "number", "char", "string") or token.text in (")", "]")


def spaced(text, token):
    return text[token.start - 1: token.start].isspace() and text[token.end: token.end + 1].isspace()


def number_moves(literal):
    """A constant one up, one down and 0, written as it is written."""
    found = re.fullmatch(r"(0[xX])?([0-9a-fA-F']+)([uUlL]*)", literal)
    prefix, digits, suffix = found.groups()
    value = int(digits.replace("'", ""), 16 if prefix else 10)
    if prefix:
        hex_digits = "X" if any(c in "ABCDEF" for c in digits) else "x"
        as_written = lambda v: f"{prefix}{v:0{len(digits)}{hex_digits}}{suffix}"
    else:
        as_written = lambda v: f"{v}{suffix}"
    moves = [as_written(value + 1)]
    if value > 0:
        moves.append(as_written(value - 1))
    if value > 1:
        moves.append(as_written(0))
    return moves


def char_moves(literal):
    body = literal[1:-1]
    escapes = {"\\n": 10, "\\r": 13, "\\t": 9, "\\0": 0, "\\a": 7, "\\\\": 92, "\\'": 39, '\\"': 34}
    value = escapes.get(body, ord(body) if len(body) == 1 else None)
    if value is None:
        return []
    shown = lambda v: f"'{chr(v)}'" if 32 < v < 127 and chr(v) not in "'\\" else str(v)
    return [shown(v) for v in (value + 1, value - 1, 0) if v >= 0 and v != value][:3]


class Generator:
    def __init__(self, file, text):
        self.file = file
        self.text = text
        self.tokens = tokens_of(text)
        self.partner, self.angles = matching(self.tokens)
        self.found = []
        self.on_line = {}

    def add(self, kind, start, end, replacement):
        if self.text[start:end] == replacement:
            return
        line = self.text.count("\n", 0, start) + 1
        number = self.on_line.get((line, kind), 0) + 1
        self.on_line[(line, kind)] = number
        self.found.append(Mutant(self.file, kind, start, end, replacement, line, number))

    def run(self):
        self.operators()
        self.constants()
        self.conditions()
        self.statements()
        self.swaps()
        self.assembly()
        return self.found

    def operators(self):
        t = self.tokens
        for i, token in enumerate(t[1:-1], 1):
            op = token.text
            if token.kind != "punct" or i in self.angles:
                continue
            binary = is_operand_end(t[i - 1]) and spaced(self.text, token)
            if op in COMPARISONS and binary:
                table, kind = COMPARISONS, "comparison"
            elif op in ARITHMETIC and binary:
                table, kind = ARITHMETIC, "arithmetic"
            elif op in LOGICAL:
                table, kind = LOGICAL, "logical"
            elif op in STEPS:
                table, kind = STEPS, "arithmetic"
            else:
                continue
            for other in table[op]:
                self.add(kind, token.start, token.end, other)

    def constants(self):
        for i, token in enumerate(self.tokens):
            if token.kind == "number":
                moves = number_moves(token.text)
            elif token.kind == "char":
                moves = char_moves(token.text)
            elif token.text in ("true", "false"):
                moves = ["false" if token.text == "true" else "true"]
            else:
                continue
            for move in moves:
                self.add("constant", token.start, token.end, move)

    def negate(self, first, last):
        """!( ) around the tokens first to last."""
        start, end = self.tokens[first].start, self.tokens[last].end
        self.add("condition", start, end, f"!({self.text[start:end]})")

    def conditions(self):
        t = self.tokens
        for i, token in enumerate(t[:-1]):
            if token.text in ("if", "while") and t[i + 1].text == "(":
                close = self.partner.get(i + 1)
                if close and close > i + 2:
                    self.negate(i + 2, close - 1)
            elif token.text == "for" and t[i + 1].text == "(":
                close = self.partner.get(i + 1)
                semis = [k for k in range(i + 2, close) if t[k].text == ";"
                         and self.depth_between(i + 1, k) == 0]
                if len(semis) == 2 and semis[1] > semis[0] + 1:
                    self.negate(semis[0] + 1, semis[1] - 1)
            elif token.text == "?" and token.kind == "punct":
                first = self.expression_start(i)
                if first < i:
                    self.negate(first, i - 1)
        for directive in re.finditer(r"^#(ifdef|ifndef)\b", self.text, re.M):
            other = "ifndef" if directive.group(1) == "ifdef" else "ifdef"
            self.add("condition", directive.start(1), directive.end(1), other)

    def depth_between(self, open_index, k):
        depth = 0
        for j in range(open_index + 1, k):
            text = self.tokens[j].text
            depth += text in "([{" and self.tokens[j].kind == "punct"
            depth -= text in ")]}" and self.tokens[j].kind == "punct"
        return depth

    def expression_start(self, i):
        """The first token of the condition before the ? at i."""
        t = self.tokens
        j = i - 1
        while j >= 0:
            text = t[j].text
            if text in (")", "]") and j in self.partner:
                j = self.partner[j] - 1
                continue
            if text in ("(", "[", ",", ";", "{", "}", "=", "return", "?", ":") or text.endswith("="):
                if text not in ("==", "!=", "<=", ">="):
                    return j + 1
            j -= 1
        return 0

    # Statements: told apart by the braces of function bodies and blocks.
    def blocks(self):
        """For each { that opens code, whether it is a loop's body."""
        t = self.tokens
        code = {}
        for i, token in enumerate(t):
            if token.text != "{" or token.kind != "punct":
                continue
            j = i - 1
            while j >= 0 and t[j].text in ("const", "noexcept", "override"):
                j -= 1
            prev = t[j] if j >= 0 else None
            if prev is None:
                continue
            if prev.text == ")" and j in self.partner:
                opener = self.partner[j] - 1
                head = t[opener].text if opener >= 0 else ""
                code[i] = head in ("for", "while")
            elif prev.text in ("else", "do"):
                code[i] = prev.text == "do"
            elif prev.text in (";", "{", "}") and self.enclosing_code(i, code) is not None:
                code[i] = False
        return code

    def enclosing_code(self, i, code):
        """The innermost code block around token i, or None."""
        depth = 0
        for j in range(i - 1, -1, -1):
            text = self.tokens[j].text
            if self.tokens[j].kind != "punct":
                continue
            if text == "}":
                depth += 1
            elif text == "{":
                if depth == 0:
                    return j if j in code else None
                depth -= 1
        return None

    def statements(self):
        t = self.tokens
        code = self.blocks()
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
                in_loop = bool(loops and loops[-1]) or (i in code and code[i]) or braceless_loop > i
                if i not in code and i in self.partner and \
                        t[i - 1].text in ("=", "{", ",", "return", "("):
                    i = self.partner[i] + 1  # an initializer, skipped whole
                    continue
                loops.append(in_loop if i in code else None)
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
                    close = self.partner.get(i + 1, i + 1)
                    if text in ("for", "while") and t[close + 1].text != "{":
                        braceless_loop = max(braceless_loop, self.statement_end(close + 1))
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
            end = self.statement_end(start)
            # The body of an if dropped whole is no other mutant commented out.
            if start != dropped_whole:
                self.statement(start, end, control_body,
                               bool(loops and loops[-1]) or braceless_loop > start,
                               self.ends_a_loop_body(end, code, braceless_loop))
            start, control_body = None, False
            i = end + 1
        return self.found

    def statement_end(self, i):
        """The ; that ends the statement starting at i."""
        t = self.tokens
        while i < len(t) and t[i].text != ";":
            if t[i].text in "([{" and i in self.partner:
                i = self.partner[i]
            i += 1
        return min(i, len(t) - 1)

    def ends_a_loop_body(self, end, code, braceless_loop):
        """Whether the statement ending at end is the last a loop's body runs:
        a continue after it would change nothing."""
        after = end + 1
        if end == braceless_loop:
            return True
        if after < len(self.tokens) and self.tokens[after].text == "}":
            return bool(code.get(self.partner.get(after)))
        return False

    def statement(self, first, last, control_body, in_loop, last_in_loop=False):
        t = self.tokens
        start, end = t[first].start, t[last].end
        body = self.text[start:end]
        if "*/" in body or t[last].text != ";":
            return
        # A declaration left out would leave its name unknown: it never builds.
        if not self.declaration(first):
            self.add("statement", start, end, f"/* {body} */;" if control_body else f"/* {body} */")
        jump = t[first].text in ("return", "break", "continue", "goto")
        if in_loop and not jump:
            for word in ("break",) if last_in_loop else ("break", "continue"):
                self.add("statement", start, end, f"{body} {word};")

    def declaration(self, first):
        t = self.tokens
        if t[first].text in DECLARES:
            return True
        j = first
        while j + 2 < len(t) and t[j].kind == "name" and t[j + 1].text == "::":
            j += 2
        return t[j].kind == "name" and j + 1 < len(t) and t[j + 1].kind == "name" and \
            t[j].text not in NOT_A_TYPE

    def whole_if(self, i, close):
        """An if without else whose body is one statement, dropped whole: the
        check a hurried edit loses."""
        end = self.statement_end(close + 1)
        after = self.tokens[end + 1].text if end + 1 < len(self.tokens) else ""
        if after == "else":
            return False
        start, stop = self.tokens[i].start, self.tokens[end].end
        body = self.text[start:stop]
        if "*/" in body:
            return False
        self.add("statement", start, stop, f"/* {body} */")
        return True

    def swaps(self):
        t = self.tokens
        for i, token in enumerate(t[1:], 1):
            if token.text != "(" or i not in self.partner:
                continue
            name = i - 1
            if t[name].text == ">" and name in self.angles:
                name = self.template_name(name)
            if name is None or t[name].kind != "name" or t[name].text in KEYWORDS:
                continue
            if self.declares(name):
                continue
            arguments = self.arguments(i, self.partner[i])
            for (a_start, a_end), (b_start, b_end) in zip(arguments, arguments[1:]):
                a, b = self.text[a_start:a_end], self.text[b_start:b_end]
                if a != b:
                    between = self.text[a_end:b_start]
                    self.add("argument", a_start, b_end, b + between + a)

    def template_name(self, close):
        depth = 0
        for j in range(close, -1, -1):
            depth += self.tokens[j].text == ">"
            depth -= self.tokens[j].text == "<"
            if depth == 0:
                return j - 1 if j > 0 else None
        return None

    def declares(self, name):
        """Whether the name before ( is declared there, not called."""
        t = self.tokens
        j = name - 1
        while j >= 1 and t[j].text == "::" and t[j - 1].kind == "name":
            j -= 2
        if j < 0:
            return True
        prev = t[j]
        if prev.text in (".", "->"):
            return False
        if prev.kind == "name" and prev.text not in NOT_A_TYPE:
            return True
        return prev.text in ("*", "&", "~") and not spaced(self.text, prev) or \
            (prev.text == ">" and j in self.angles and self.template_name(j) is not None
             and t[self.template_name(j)].text == "template")

    def arguments(self, open_index, close):
        spans = []
        first = open_index + 1
        depth = 0
        for j in range(open_index + 1, close + 1):
            text = self.tokens[j].text
            if self.tokens[j].kind == "punct" and text in "([{":
                depth += 1
            elif self.tokens[j].kind == "punct" and text in ")]}" and j != close:
                depth -= 1
            elif (text == "," and depth == 0) or j == close:
                if j > first:
                    spans.append((self.tokens[first].start, self.tokens[j - 1].end))
                first = j + 1
        return spans

    # Assembly: the text of an asm statement, and of a macro that is one.
    def assembly(self):
        t = self.tokens
        macros = dict(re.findall(r'^#define\s+(\w+)\s+("(?:[^"\\]|\\.)*")', self.text, re.M))
        for i, token in enumerate(t[:-1]):
            if token.text != "asm":
                continue
            j = i + 1
            while t[j].text in ("volatile", "goto", "inline"):
                j += 1
            if t[j].text != "(":
                continue
            close = self.partner[j]
            template = []
            for k in range(j + 1, close):
                if t[k].text == ":":
                    break
                template.append(t[k])
            top_level = self.enclosing_code(i, self.blocks()) is None
            for piece in template:
                if piece.kind == "string":
                    self.asm_text(piece.start, piece.end, lines=top_level)
                elif piece.text in macros:
                    found = re.search(r"^#define\s+" + piece.text + r"\s+(\")", self.text, re.M)
                    start = found.start(1)
                    self.asm_text(start, start + len(macros[piece.text]), lines=False)

    def asm_text(self, start, end, lines):
        literal = self.text[start:end]
        for constant in re.finditer(r"\$(0x[0-9a-fA-F]+|\d+)\b", literal):
            for move in number_moves(constant.group(1)):
                self.add("constant", start + constant.start(1), start + constant.end(1), move)
        instruction = re.fullmatch(r'"(\s*)([a-z][a-z0-9]*)\b(.*)\\n"', literal)
        if not lines or not instruction or instruction.group(2) in ("ascii", "asciz", "byte"):
            return
        indent, mnemonic = instruction.group(1), instruction.group(2)
        at = start + 1 + len(indent)
        self.add("statement", at, at, "# ")
        if mnemonic in JUMPS:
            self.add("condition", at, at + len(mnemonic), JUMPS[mnemonic])
        elif mnemonic in ("and", "or"):
            self.add("arithmetic", at, at + len(mnemonic), "or" if mnemonic == "and" else "and")


def mutants_of(file, text):
    return Generator(file, text).run()


# The reasons a generated survivor may survive, kept in reasons.txt: each
# entry its kind and reason on one line, its file, then its lines as a diff
# shows them (" |" around it, "-|" as it is, "+|" as the mutant leaves
# it), and a blank line after it.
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


def read_reasons(path):
    """The entries of path, and what in it is no entry."""
    reasons, faults = [], []
    if not path.exists():
        return reasons, faults
    lines = path.read_text().split("\n")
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
                faults.append(f"{path.name}:{at + 1}: not a line of an entry")
            at += 1
        if mark not in MARKS or not why or not parts["-|"] or not parts["+|"]:
            faults.append(f"{path.name}:{first + 1}: an entry needs a mark ({' or '.join(MARKS)}), "
                          "a reason, a file and its lines")
            continue
        before, after = parts[" |"]
        key = (file, tuple(before), tuple(parts["-|"]), tuple(parts["+|"]), tuple(after))
        reasons.append(Reason(mark, why, key, first + 1))
    return reasons, faults
