"""The reasons file read, written and given to the mutants of a source by
their points."""
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from operators import OPERATORS, mutants_of  # noqa: E402
from reasons import entry_of, read_reasons, reasons_of  # noqa: E402

# The same line in two functions, told apart by their names; two locals
# alike but for their names.
SOURCE = """\
int first() { return count < limit; }
int second() { return count < limit; }
void third() { int mode = 0; int written = 0; call(&mode, &written); }
"""
SECOND_MADE_LESS_OR_EQUAL = """\
# a comment
src/x.cpp comparison-replaced second: return count `< => <=` limit
    equivalent: count never reaches limit here
"""
BOTH_LOCALS = """\
src/x.cpp constant-moved third: int mode = `0 => 1`
    equivalent: call sets mode
src/x.cpp constant-moved third: int written = `0 => 1`
    equivalent: call sets written
"""


def mutants(source=SOURCE):
    chosen = {name: OPERATORS[name] for name in ("comparison-replaced", "constant-moved")}
    return mutants_of("src/x.cpp", source, chosen)


def given(reasons_text, source=SOURCE):
    reasons, faults = read_reasons(reasons_text)
    assert faults == [], faults
    found, faults = reasons_of(mutants(source), reasons)
    return {name: reason.why for name, reason in found.items()}, faults


class Reasons(unittest.TestCase):
    def test_an_entry_is_read_as_its_mutants_lines_and_its_mark_and_reason(self):
        reasons, faults = read_reasons(SECOND_MADE_LESS_OR_EQUAL + BOTH_LOCALS)
        self.assertEqual(faults, [])
        self.assertEqual([(r.mark, r.why, r.file, r.operator, r.point.place, r.line) for r in reasons][0],
                         ("equivalent", "count never reaches limit here", "src/x.cpp",
                          "comparison-replaced", "second", 2))
        self.assertEqual(len(reasons), 3)

    def test_an_entry_written_reads_back_the_same(self):
        chosen = mutants()[:2]
        reasons, faults = read_reasons(entry_of("out of reach", "no suite gets there", chosen))
        self.assertEqual(faults, [])
        self.assertEqual([(r.mark, r.point) for r in reasons], [("out of reach", m.point) for m in chosen])

    def test_a_reason_is_given_to_the_mutant_of_its_function_alone(self):
        self.assertEqual(given(SECOND_MADE_LESS_OR_EQUAL),
                         ({"src/x.cpp:2:comparison-replaced:1": "count never reaches limit here"}, []))

    def test_a_reason_holds_where_its_function_moved_and_its_local_was_renamed(self):
        moved = "\n".join(reversed(SOURCE.strip().split("\n"))).replace("written", "sent")
        found, faults = given(BOTH_LOCALS, moved)
        self.assertEqual(faults, [])
        self.assertEqual(found, {"src/x.cpp:1:constant-moved:1": "call sets mode",
                                 "src/x.cpp:1:constant-moved:2": "call sets written"})

    def test_a_reason_that_finds_no_mutant_is_a_fault_by_its_line_and_point(self):
        gone = SOURCE.replace("int second()", "int another()")
        self.assertEqual(given(SECOND_MADE_LESS_OR_EQUAL, gone),
                         ({}, ["reasons.txt:2: finds no mutant of src/x.cpp today: "
                               "comparison-replaced second: return count `< => <=` limit"]))

    def test_what_is_no_entry_is_a_fault(self):
        line = "src/x.cpp comparison-replaced second: return count `< => <=` limit\n"
        cases = (
            (line + "    maybe: a reason\n", "reasons.txt:2: a reason needs a mark"),
            ("    equivalent: a reason\n", "reasons.txt:1: a reason needs a mark"),
            ("src/x.cpp comparison-replaced second: no edit\n    equivalent: a reason\n",
             "reasons.txt:1: not a mutant's line"),
            (line, "reasons.txt:1: a mutant's line with no reason below it"),
        )
        for text, fault in cases:
            with self.subTest(text=text):
                _, faults = read_reasons(text)
                self.assertTrue(faults and faults[0].startswith(fault), faults)


if __name__ == "__main__":
    unittest.main()
