"""The table's slips made mutants of their files, and a slip that no
longer fits its file said."""
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from table import Slip, table_mutants  # noqa: E402

FILES = {"src/a.h": "int a = 1;\nint b = 1;\n"}


def mutants(*slips):
    return table_mutants(FILES.__getitem__, list(slips))


class Table(unittest.TestCase):
    def test_a_slip_is_a_mutant_at_its_text(self):
        found, faults = mutants(Slip("src/a.h", "core/b-moved", "constant", "b = 1", "b = 2"))
        self.assertEqual(faults, [])
        m = found[0]
        self.assertEqual((m.name, m.operator, m.line, m.from_table), ("core/b-moved", "constant", 2, True))
        self.assertEqual(m.apply(FILES["src/a.h"]), "int a = 1;\nint b = 2;\n")

    def test_a_slip_that_no_longer_fits_is_a_fault(self):
        cases = (
            (Slip("src/a.h", "core/twice", "constant", " = 1;", " = 2;"),
             "core/twice: src/a.h holds its text 2 times, not once"),
            (Slip("src/a.h", "core/gone", "constant", "c = 1", "c = 2"),
             "core/gone: src/a.h holds its text 0 times, not once"),
            (Slip("src/a.h", "core/same", "constant", "a = 1", "a = 1"), "core/same: the edit changes nothing"),
        )
        for slip, fault in cases:
            with self.subTest(slip=slip.name):
                found, faults = mutants(slip)
                self.assertEqual((found, faults), ([], [fault]))

    def test_a_name_given_twice_is_a_fault(self):
        _, faults = mutants(Slip("src/a.h", "core/x", "constant", "a = 1", "a = 2"),
                            Slip("src/a.h", "core/x", "constant", "b = 1", "b = 2"))
        self.assertEqual(faults, ["core/x: named twice"])


if __name__ == "__main__":
    unittest.main()
