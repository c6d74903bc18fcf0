"""The reasons file read, written and matched to the mutants of a source."""
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from operators import mutants_of  # noqa: E402
from reasons import entry_of, key_of, read_reasons, reasons_of  # noqa: E402

# The same line twice, told apart by the lines around it.
SOURCE = """\
int first()
{
    return count < limit;
}
int second()
{
    return count < limit;
}
int third();
"""
SECOND_MADE_LESS_OR_EQUAL = """\
equivalent: count never reaches limit here
src/x.cpp
 |int second()
 |{
-|    return count < limit;
+|    return count <= limit;
 |}
 |int third();
"""


def mutants():
    return [m for m in mutants_of("src/x.cpp", SOURCE) if m.operator == "comparison-replaced"]


class Reasons(unittest.TestCase):
    def test_an_entry_is_read_as_its_mark_reason_file_and_lines(self):
        reasons, faults = read_reasons("# a comment\n\n" + SECOND_MADE_LESS_OR_EQUAL)
        self.assertEqual(faults, [])
        self.assertEqual(len(reasons), 1)
        reason = reasons[0]
        self.assertEqual((reason.mark, reason.why, reason.line),
                         ("equivalent", "count never reaches limit here", 3))
        self.assertEqual(reason.key, ("src/x.cpp", ("int second()", "{"), ("    return count < limit;",),
                                      ("    return count <= limit;",), ("}", "int third();")))

    def test_an_entry_written_reads_back_the_same(self):
        key = key_of(mutants()[0], SOURCE)
        reasons, faults = read_reasons(entry_of("out of reach", "no suite gets there", key))
        self.assertEqual(faults, [])
        self.assertEqual((reasons[0].mark, reasons[0].key), ("out of reach", key))

    def test_a_reason_is_given_to_the_mutant_of_its_lines_alone(self):
        reasons, _ = read_reasons(SECOND_MADE_LESS_OR_EQUAL)
        given, faults = reasons_of(mutants(), reasons, lambda file: SOURCE)
        self.assertEqual(faults, [])
        self.assertEqual(list(given), ["src/x.cpp:7:comparison-replaced:1"])

    def test_a_reason_whose_lines_are_gone_is_a_fault(self):
        reasons, _ = read_reasons(SECOND_MADE_LESS_OR_EQUAL)
        moved = SOURCE.replace("int second()", "int third()")
        given, faults = reasons_of(mutants_of("src/x.cpp", moved), reasons, lambda file: moved)
        self.assertEqual(given, {})
        self.assertEqual(faults, ["reasons.txt:1: matches no mutant of src/x.cpp today: "
                                  "return count < limit;"])

    def test_what_is_no_entry_is_a_fault(self):
        cases = (
            ("maybe: a reason\nsrc/x.cpp\n-|a\n+|b\n", "reasons.txt:1: an entry needs a mark"),
            ("equivalent: a reason\nsrc/x.cpp\n-|a\n", "reasons.txt:1: an entry needs a mark"),
            ("equivalent: a reason\nsrc/x.cpp\n-|a\n?|b\n+|c\n", "reasons.txt:4: not a line of an entry"),
        )
        for text, fault in cases:
            with self.subTest(text=text):
                _, faults = read_reasons(text)
                self.assertEqual(len(faults), 1)
                self.assertTrue(faults[0].startswith(fault), faults[0])


if __name__ == "__main__":
    unittest.main()
