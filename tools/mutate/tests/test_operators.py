"""Each operator on small snippets of C++ and of the DOS start-up's
assembly: the mutants it must make, and none where it must not."""
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from operators import OPERATORS, mutants_of  # noqa: E402

ASM = (
    'asm(\n'
    '    "    movw $0x10, %ax\\n"\n'
    '    "    jz .Lout\\n"\n'
    '    "    and $0x0f, %ah\\n"\n'
    '    ".Lout:\\n");\n')

# operator, snippet, the snippets its mutants leave: exactly these.
CASES = (
    ("comparison-replaced", "if (a < b) x();", {"if (a <= b) x();", "if (a >= b) x();"}),
    ("comparison-replaced", "if (a == b) x();", {"if (a != b) x();"}),
    ("comparison-replaced", "std::array<char, 14> header;", set()),
    ("comparison-replaced", "x = a<b;", set()),
    ("comparison-replaced", "// a < b\n", set()),
    ("comparison-replaced", 'say("a < b");', set()),
    ("comparison-replaced", "#if A < B\n#endif\n", set()),
    ("arithmetic-replaced", "y = a + b * c;", {"y = a - b * c;", "y = a + b / c;"}),
    ("arithmetic-replaced", "y = -a;", set()),
    ("arithmetic-replaced", "int* p = &x;", set()),
    ("logical-replaced", "if (a && b) x();", {"if (a || b) x();"}),
    ("step-reversed", "void f() { ++at; }", {"void f() { --at; }"}),
    ("step-reversed", "n += m;", {"n -= m;"}),
    ("constant-moved", "x = 14;", {"x = 15;", "x = 13;", "x = 0;"}),
    ("constant-moved", "x = 1;", {"x = 2;", "x = 0;"}),
    ("constant-moved", "x = 0x0f;", {"x = 0x10;", "x = 0x0e;", "x = 0x00;"}),
    ("constant-moved", "c = 'A';", {"c = 'B';", "c = '@';", "c = 0;"}),
    ("constant-moved", "ok = true;", {"ok = false;"}),
    ("constant-moved", 'say("14"); // 14\n', set()),
    ("condition-negated", "if (a) x();", {"if (!(a)) x();"}),
    ("condition-negated", "for (i = 0; i < n; ++i) x();", {"for (i = 0; !(i < n); ++i) x();"}),
    ("condition-negated", "y = a == b ? 1 : 2;", {"y = !(a == b) ? 1 : 2;"}),
    ("directive-turned", "#ifdef A\n#endif\n", {"#ifndef A\n#endif\n"}),
    ("statement-dropped", "void f() { g(); h(); }",
     {"void f() { /* g(); */ h(); }", "void f() { g(); /* h(); */ }"}),
    ("statement-dropped", "void f() { int x = 1; g(x); }", {"void f() { int x = 1; /* g(x); */ }"}),
    ("statement-dropped", "void f() { if (a) g(); else h(); }",
     {"void f() { if (a) /* g(); */; else h(); }", "void f() { if (a) g(); else /* h(); */; }"}),
    ("statement-dropped", "void f() { if (a) return; }", set()),
    ("statement-dropped", "int table[] = {g(), h()};", set()),
    ("break-inserted", "void f() { while (a) { g(); h(); } }",
     {"void f() { while (a) { g(); break; h(); } }", "void f() { while (a) { g(); h(); break; } }"}),
    ("break-inserted", "void f() { g(); }", set()),
    ("break-inserted", "void f() { for (;;) { return; } }", set()),
    ("continue-inserted", "void f() { while (a) { g(); h(); } }",
     {"void f() { while (a) { g(); continue; h(); } }"}),
    ("if-dropped", "void f() { if (a) return; g(); }", {"void f() { /* if (a) return; */ g(); }"}),
    ("if-dropped", "void f() { if (a) g(); else h(); }", set()),
    ("if-dropped", "void f() { if (a) { g(); } }", set()),
    ("arguments-swapped", "void f() { g(a, b + 1); }", {"void f() { g(b + 1, a); }"}),
    ("arguments-swapped", "void f() { g(a, a); }", set()),
    ("arguments-swapped", "int g(int a, int b);", set()),
    ("arguments-swapped", "void f() { x = static_cast<int>(a); }", set()),
    ("asm-constant-moved", ASM, {ASM.replace("$0x10", "$0x11"), ASM.replace("$0x10", "$0x0f"),
                                 ASM.replace("$0x10", "$0x00"), ASM.replace("$0x0f", "$0x10"),
                                 ASM.replace("$0x0f", "$0x0e"), ASM.replace("$0x0f", "$0x00")}),
    ("asm-line-dropped", ASM, {ASM.replace('"    movw', '"    # movw'), ASM.replace('"    jz', '"    # jz'),
                               ASM.replace('"    and', '"    # and')}),
    ("asm-jump-turned", ASM, {ASM.replace(" jz ", " jnz ")}),
    ("asm-and-or-swapped", ASM, {ASM.replace(" and ", " or ")}),
    # Inside a function an asm's lines are its operands' business.
    ("asm-line-dropped", 'void f() { asm volatile("    jz 1f\\n" : : ); }', set()),
    ("asm-jump-turned", 'void f() { asm volatile("    jz 1f\\n" : : ); }', set()),
)


def made(operator, text):
    return [m.apply(text) for m in mutants_of("src/x.cpp", text, {operator: OPERATORS[operator]})]


class Operators(unittest.TestCase):
    def test_each_makes_its_mutants_and_no_others(self):
        for operator, text, expected in CASES:
            with self.subTest(operator=operator, text=text):
                self.assertCountEqual(made(operator, text), expected)

    def test_every_operator_is_tried_by_a_case(self):
        self.assertEqual({case[0] for case in CASES}, set(OPERATORS))

    def test_a_mutant_is_named_by_its_file_line_operator_and_number_on_the_line(self):
        text = "int f();\nif (a < b && c < d) x();\n"
        names = [m.name for m in mutants_of("src/x.cpp", text)
                 if m.operator == "comparison-replaced"]
        self.assertEqual(names, [f"src/x.cpp:2:comparison-replaced:{n}" for n in (1, 2, 3, 4)])

    def test_each_mutant_is_one_edit_of_the_text(self):
        text = "void f() { if (a < 3) g(x, y); }"
        for m in mutants_of("src/x.cpp", text):
            with self.subTest(mutant=m.name):
                self.assertNotEqual(m.apply(text), text)
                self.assertEqual(m.apply(text)[:m.start], text[:m.start])
                self.assertEqual(m.apply(text)[m.start + len(m.replacement):], text[m.end:])


if __name__ == "__main__":
    unittest.main()
