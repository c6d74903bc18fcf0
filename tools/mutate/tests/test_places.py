"""A mutant's point: its place by what it changes (the function, the row
of a table of macro calls, the entry of a list, the enumerator, the
directive, the lines of assembly), the expression around the edit, and its
text."""
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from operators import OPERATORS, mutants_of  # noqa: E402
from places import read_point  # noqa: E402

ROWS = """\
// A table of macro calls: ROW(name, status, may_hold_a_write, before_name, after_name)
ROW(usage, 1, false, "Usage: ", nullptr)
ROW(fixed, 0, true, "Done.", nullptr)
"""
ASM = 'asm("    pushfw\\n"\n    "    popw %ax\\n"\n    "    and $0x0f, %ah\\n"\n    "    popfw\\n");\n'

# operator, snippet, the point of each mutant it makes there.
CASES = (
    ("comparison-replaced", "struct os {\n    static int f(int n)\n    {\n        return n < 3;\n    }\n};\n",
     {"os::f: return n `< => <=` 3", "os::f: return n `< => >=` 3"}),
    # An if's condition without its body, and its body without its condition.
    ("arithmetic-replaced", "int f() { if (a + b) return c - 1; }",
     {"f: if (a `+ => -` b)", "f: return c `- => +` 1"}),
    ("constant-moved", ROWS, {"ROW(usage): `false => true`", "ROW(fixed): `true => false`",
                              "ROW(usage): `1 => 2`", "ROW(usage): `1 => 0`", "ROW(fixed): `0 => 1`"}),
    ("constant-moved", "constexpr char h[] = {{'A', 'B'}};",
     {"h[0]: `'A' => 'B'`", "h[0]: `'A' => '@'`", "h[0]: `'A' => 0`",
      "h[1]: `'B' => 'C'`", "h[1]: `'B' => 'A'`", "h[1]: `'B' => 0`"}),
    ("constant-moved", "enum f : int {\n    open = 0x10,\n    close = 1,\n};",
     {"f::open: open = `0x10 => 0x11`", "f::open: open = `0x10 => 0x0f`", "f::open: open = `0x10 => 0x00`",
      "f::close: close = `1 => 2`", "f::close: close = `1 => 0`"}),
    ("directive-turned", "#ifdef A\n#endif\n", {"#ifdef A: # `ifdef => ifndef` A"}),
    # The same statement twice in one function: the second is its place's #2.
    ("statement-dropped", "void f() { g(); h(); g(); }",
     {"f: `g(); => `", "f: `h(); => `", "f#2: `g(); => `"}),
    ("asm-jump-turned", ASM.replace("and $0x0f, %ah", "jz .Lout"),
     {'asm: "    pushfw\\n" "    popw %ax\\n" `"    jz .Lout\\n" => "    jnz .Lout\\n"` "    popfw\\n"'}),
)


class Places(unittest.TestCase):
    def test_each_mutant_is_at_its_point(self):
        for operator, text, points in CASES:
            with self.subTest(operator=operator, text=text):
                made = mutants_of("src/x.cpp", text, {operator: OPERATORS[operator]})
                self.assertCountEqual([str(m.point) for m in made], points)

    def test_a_point_reads_back_from_its_line(self):
        for _, text, _ in CASES:
            for m in mutants_of("src/x.cpp", text):
                with self.subTest(point=str(m.point)):
                    self.assertEqual(read_point(str(m.point)), m.point)

    def test_a_point_is_found_where_a_message_is_reworded_a_local_renamed_a_function_moved(self):
        text = 'int g();\nint f(int n) { int got = n; say("Done."); return got < 3; }\n'
        edited = 'int f(int n) { int read = n; say("Finished."); return read < 3; }\nint g();\n'
        for m in mutants_of("src/x.cpp", text):
            with self.subTest(point=str(m.point)):
                found = [e for e in mutants_of("src/x.cpp", edited)
                         if e.is_at(m.file, m.operator, m.point)]
                self.assertEqual(len(found), 1)
                self.assertEqual(found[0].apply(edited).replace("read", "got").replace("Finished", "Done")
                                 .split("\n")[0], m.apply(text).split("\n")[1])

    def test_a_name_the_function_still_holds_stands_for_itself(self):
        text = "void f() { int a = 0; int b = 0; }"
        a, b = [m for m in mutants_of("src/x.cpp", text, {"c": OPERATORS["constant-moved"]})
                if m.replacement == "1"]
        self.assertTrue(a.is_at(a.file, a.operator, a.point))
        self.assertFalse(b.is_at(a.file, a.operator, a.point))


if __name__ == "__main__":
    unittest.main()
