"""The generator's operators: each a function that names the edits of one
kind a developer could slip into a source, as (start, end, replacement).

An operator's name is the function's, with hyphens: the reports count
and print survivors by it.  Each edit is one change at one place; one
that leaves the text as it was is no mutant.  In the DOS start-up's
assembly, the text of an asm statement and of a macro that is one, an
instruction is commented out, a jump's condition turned, and/or swapped
and a constant moved.
"""
import re

from mutant import mutants_at
from places import Places
from statements import code_blocks, enclosing_block, shape_of

KEYWORDS = {
    "if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "static_cast",
    "reinterpret_cast", "const_cast", "dynamic_cast", "asm", "catch", "case", "default", "do",
    "else", "noexcept", "static_assert", "alignas", "new", "delete", "throw", "operator",
}
NOT_A_TYPE = {"return", "else", "case", "do", "throw", "new", "delete"}
COMPARISONS = {"==": ("!=",), "!=": ("==",), "<": ("<=", ">="), "<=": ("<", ">"),
               ">": (">=", "<="), ">=": (">", "<")}
ARITHMETIC = {"+": ("-",), "-": ("+",), "*": ("/",), "/": ("*",), "%": ("/",),
              "&": ("|",), "|": ("&",), "^": ("|",)}
LOGICAL = {"&&": ("||",), "||": ("&&",)}
STEPS = {"++": ("--",), "--": ("++",), "+=": ("-=",), "-=": ("+=",), "|=": ("&=",), "&=": ("|=",)}
JUMPS = {"jz": "jnz", "jnz": "jz", "je": "jne", "jne": "je", "jc": "jnc", "jnc": "jc",
         "jb": "jae", "jae": "jb", "ja": "jbe", "jbe": "ja", "jl": "jge", "jge": "jl",
         "jg": "jle", "jle": "jg", "js": "jns", "jns": "js"}
NOT_INSTRUCTIONS = ("ascii", "asciz", "byte")


# Operators between operands.
def operators_in(code, table, binary_only):
    t = code.tokens
    for i, token in enumerate(t[1:-1], 1):
        if token.kind != "punct" or i in code.angles or token.text not in table:
            continue
        if binary_only and not (is_operand_end(t[i - 1]) and code.spaced(token)):
            continue
        for other in table[token.text]:
            yield token.start, token.end, other


def is_operand_end(token):
    return token.kind in ("name", "number", "char", "string") or token.text in (")", "]")


def comparison_replaced(code):
    """== and !=, < and <= and the others, each by its near neighbours."""
    return operators_in(code, COMPARISONS, binary_only=True)


def arithmetic_replaced(code):
    """+ by -, * by /, & by | and the others."""
    return operators_in(code, ARITHMETIC, binary_only=True)


def logical_replaced(code):
    """&& by || and || by &&."""
    return operators_in(code, LOGICAL, binary_only=False)


def step_reversed(code):
    """++ by --, += by -=, |= by &= and back."""
    return operators_in(code, STEPS, binary_only=False)


# Constants.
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


def constant_moved(code):
    """A number or a character one up, one down or 0; true and false turned."""
    for token in code.tokens:
        if token.kind == "number":
            moves = number_moves(token.text)
        elif token.kind == "char":
            moves = char_moves(token.text)
        elif token.text in ("true", "false"):
            moves = ["false" if token.text == "true" else "true"]
        else:
            continue
        for move in moves:
            yield token.start, token.end, move


# Conditions.
def negated(code, first, last):
    start, end = code.tokens[first].start, code.tokens[last].end
    return start, end, f"!({code.text[start:end]})"


def condition_negated(code):
    """The condition of an if, a while, a for or a ?: put in !( )."""
    t = code.tokens
    for i, token in enumerate(t[:-1]):
        if token.text in ("if", "while") and t[i + 1].text == "(":
            close = code.partner.get(i + 1)
            if close and close > i + 2:
                yield negated(code, i + 2, close - 1)
        elif token.text == "for" and t[i + 1].text == "(":
            close = code.partner.get(i + 1)
            semis = [k for k in range(i + 2, close) if t[k].text == ";"
                     and depth_between(code, i + 1, k) == 0]
            if len(semis) == 2 and semis[1] > semis[0] + 1:
                yield negated(code, semis[0] + 1, semis[1] - 1)
        elif token.text == "?" and token.kind == "punct":
            first = expression_start(code, i)
            if first < i:
                yield negated(code, first, i - 1)


def depth_between(code, open_index, k):
    depth = 0
    for token in code.tokens[open_index + 1:k]:
        depth += token.text in "([{" and token.kind == "punct"
        depth -= token.text in ")]}" and token.kind == "punct"
    return depth


def expression_start(code, i):
    """The first token of the condition before the ? at i."""
    t = code.tokens
    j = i - 1
    while j >= 0:
        text = t[j].text
        if text in (")", "]") and j in code.partner:
            j = code.partner[j] - 1
            continue
        if text in ("(", "[", ",", ";", "{", "}", "=", "return", "?", ":") or text.endswith("="):
            if text not in ("==", "!=", "<=", ">="):
                return j + 1
        j -= 1
    return 0


def directive_turned(code):
    """#ifdef by #ifndef and back."""
    for directive in re.finditer(r"^#(ifdef|ifndef)\b", code.text, re.M):
        other = "ifndef" if directive.group(1) == "ifdef" else "ifdef"
        yield directive.start(1), directive.end(1), other


# Statements.
def span_of(code, first, last):
    return code.tokens[first].start, code.tokens[last].end


def statement_dropped(code):
    """A statement commented out; a declaration would leave its name unknown."""
    for s in shape_of(code).statements:
        if s.declares(code):
            continue
        start, end = span_of(code, s.first, s.last)
        body = code.text[start:end]
        yield start, end, f"/* {body} */;" if s.control_body else f"/* {body} */"


def inserted_in_loops(code, word, at_the_end):
    for s in shape_of(code).statements:
        if not s.in_loop or s.jumps(code) or (s.last_in_loop and not at_the_end):
            continue
        start, end = span_of(code, s.first, s.last)
        yield start, end, f"{code.text[start:end]} {word};"


def break_inserted(code):
    """break after a statement of a loop's body."""
    return inserted_in_loops(code, "break", at_the_end=True)


def continue_inserted(code):
    """continue after a statement of a loop's body, but its last."""
    return inserted_in_loops(code, "continue", at_the_end=False)


def if_dropped(code):
    """An if without else, with its one statement, commented out whole."""
    for first, last in shape_of(code).whole_ifs:
        start, end = span_of(code, first, last)
        yield start, end, f"/* {code.text[start:end]} */"


# Calls.
def arguments_swapped(code):
    """Two neighbouring arguments of a call swapped, where they differ."""
    t = code.tokens
    for i, token in enumerate(t[1:], 1):
        if token.text != "(" or i not in code.partner:
            continue
        name = i - 1
        if t[name].text == ">" and name in code.angles:
            name = template_name(code, name)
        if name is None or t[name].kind != "name" or t[name].text in KEYWORDS:
            continue
        if declared_here(code, name):
            continue
        spans = arguments(code, i, code.partner[i])
        for (a_start, a_end), (b_start, b_end) in zip(spans, spans[1:]):
            a, b = code.text[a_start:a_end], code.text[b_start:b_end]
            if a != b:
                yield a_start, b_end, b + code.text[a_end:b_start] + a


def template_name(code, close):
    depth = 0
    for j in range(close, -1, -1):
        depth += code.tokens[j].text == ">"
        depth -= code.tokens[j].text == "<"
        if depth == 0:
            return j - 1 if j > 0 else None
    return None


def declared_here(code, name):
    """Whether the name before ( is declared there, not called."""
    t = code.tokens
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
    return prev.text in ("*", "&", "~") and not code.spaced(prev) or \
        (prev.text == ">" and j in code.angles and template_name(code, j) is not None
         and t[template_name(code, j)].text == "template")


def arguments(code, open_index, close):
    spans = []
    first = open_index + 1
    depth = 0
    for j in range(open_index + 1, close + 1):
        token = code.tokens[j]
        if token.kind == "punct" and token.text in "([{":
            depth += 1
        elif token.kind == "punct" and token.text in ")]}" and j != close:
            depth -= 1
        elif (token.text == "," and depth == 0) or j == close:
            if j > first:
                spans.append((code.tokens[first].start, code.tokens[j - 1].end))
            first = j + 1
    return spans


# Assembly.
def asm_texts(code):
    """(start, end, whether its lines are instructions) of each string of an
    asm statement's template, and of each macro's it names.  The lines of
    an asm inside a function are its operands' business: only the
    start-up's, at the top level, are taken as instructions."""
    t = code.tokens
    macros = dict(re.findall(r'^#define\s+(\w+)\s+("(?:[^"\\]|\\.)*")', code.text, re.M))
    for i, token in enumerate(t[:-1]):
        if token.text != "asm":
            continue
        j = i + 1
        while t[j].text in ("volatile", "goto", "inline"):
            j += 1
        if t[j].text != "(":
            continue
        top_level = enclosing_block(code, i, code_blocks(code)) is None
        for piece in t[j + 1:code.partner[j]]:
            if piece.text == ":":
                break
            if piece.kind == "string":
                yield piece.start, piece.end, top_level
            elif piece.text in macros:
                found = re.search(r"^#define\s+" + piece.text + r"\s+(\")", code.text, re.M)
                yield found.start(1), found.start(1) + len(macros[piece.text]), False


def instructions(code):
    """(offset, mnemonic) of each line of the start-up's assembly that is an instruction."""
    for start, end, lines in asm_texts(code):
        instruction = re.fullmatch(r'"(\s*)([a-z][a-z0-9]*)\b(.*)\\n"', code.text[start:end])
        if lines and instruction and instruction.group(2) not in NOT_INSTRUCTIONS:
            yield start + 1 + len(instruction.group(1)), instruction.group(2)


def asm_constant_moved(code):
    """An immediate ($N) of the assembly one up, one down or 0."""
    for start, end, _ in asm_texts(code):
        for constant in re.finditer(r"\$(0x[0-9a-fA-F]+|\d+)\b", code.text[start:end]):
            for move in number_moves(constant.group(1)):
                yield start + constant.start(1), start + constant.end(1), move


def asm_line_dropped(code):
    """An instruction commented out."""
    for at, _ in instructions(code):
        yield at, at, "# "


def asm_jump_turned(code):
    """A conditional jump's condition turned: jz by jnz and the others."""
    for at, mnemonic in instructions(code):
        if mnemonic in JUMPS:
            yield at, at + len(mnemonic), JUMPS[mnemonic]


def asm_and_or_swapped(code):
    """and by or and back."""
    for at, mnemonic in instructions(code):
        if mnemonic in ("and", "or"):
            yield at, at + len(mnemonic), "or" if mnemonic == "and" else "and"


OPERATORS = {function.__name__.replace("_", "-"): function for function in (
    comparison_replaced, arithmetic_replaced, logical_replaced, step_reversed,
    constant_moved, condition_negated, directive_turned,
    statement_dropped, break_inserted, continue_inserted, if_dropped,
    arguments_swapped,
    asm_constant_moved, asm_line_dropped, asm_jump_turned, asm_and_or_swapped)}


def mutants_of(file, text, operators=OPERATORS):
    """Every mutant the operators make of one file."""
    places = Places(text)
    edits = [(name, start, end, replacement, None)
             for name, operator in operators.items()
             for start, end, replacement in operator(places.code)
             if text[start:end] != replacement]
    return mutants_at(file, places, edits)
