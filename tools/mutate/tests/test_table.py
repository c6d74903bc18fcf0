"""The table's slips found by their points and made mutants, and a slip
that no longer finds its place said by name."""
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from table import table_mutants  # noqa: E402

FILES = {
    "src/a.h": """\
// ROW(name, status, before_name, after_name)
ROW(usage, 0, "Usage", nullptr)
ROW(failed, 1, "Unable to read ", "\\a")
""",
    "src/a.cpp": "int f(int got) { if (got < 3) return got; return 0; }\n",
}
FILES["src/b.h"] = FILES["src/a.h"].replace("Unable to read", "Cannot read")
FILES["src/b.cpp"] = FILES["src/a.cpp"].replace("got", "count")


def mutants(text, file="src/a.cpp"):
    return table_mutants(FILES.__getitem__, text.replace("FILE", file))


class Table(unittest.TestCase):
    def test_a_slip_is_a_mutant_at_its_point(self):
        found, faults = mutants("core/more kind FILE\n    f: if (got `< => <=` 3)\n")
        self.assertEqual(faults, [])
        m = found[0]
        self.assertEqual((m.name, m.operator, m.line, m.from_table), ("core/more", "kind", 1, True))
        self.assertEqual(m.apply(FILES["src/a.cpp"]), FILES["src/a.cpp"].replace("got < 3", "got <= 3"))

    def test_a_slip_holds_where_a_local_is_renamed_and_a_message_reworded(self):
        found, faults = mutants("core/returns-zero kind FILE\n    f: if (got < 3) return `got => got - got`\n",
                                "src/b.cpp")
        self.assertEqual(faults, [])
        self.assertEqual(found[0].apply(FILES["src/b.cpp"]),
                         FILES["src/b.cpp"].replace("return count;", "return count - count;"))
        found, faults = mutants("core/says-usage kind FILE\n"
                                "    ROW(failed): `@failed.before_name => @usage.before_name`\n", "src/b.h")
        self.assertEqual(faults, [])
        self.assertEqual(found[0].apply(FILES["src/b.h"]),
                         FILES["src/b.h"].replace('1, "Cannot read ",', '1, "Usage",'))

    def test_a_slip_that_finds_no_place_once_is_a_fault_by_its_name(self):
        cases = (
            ("core/twice kind FILE\n    f: `got => 1`\n", "core/twice: finds 3 places in src/a.cpp, not one"),
            ("core/gone kind FILE\n    g: if (got `< => <=` 3)\n", "core/gone: finds 0 places in src/a.cpp, not one"),
            ("core/same kind FILE\n    f: if (got `< => <` 3)\n", "core/same: the edit changes nothing"),
            ("core/x kind FILE\n    f: no edit\n", "not a slip: core/x kind src/a.cpp"),
        )
        for text, fault in cases:
            with self.subTest(text=text):
                found, faults = mutants(text)
                self.assertEqual(found, [])
                self.assertTrue(faults and faults[0].startswith(fault), faults)

    def test_a_name_given_twice_is_a_fault(self):
        _, faults = mutants("core/x kind FILE\n    f: if (got `< => <=` 3)\n"
                            "core/x kind FILE\n    f: if (got `< => >` 3)\n")
        self.assertEqual(faults, ["core/x: named twice"])


if __name__ == "__main__":
    unittest.main()
