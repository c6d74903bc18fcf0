"""The tool's command line on this tree, nothing built: its lists and its
refusals."""
import subprocess
import sys
import unittest
from pathlib import Path

MUTATE = Path(__file__).resolve().parents[1] / "mutate.py"


def mutate(*options):
    return subprocess.run([sys.executable, "-B", str(MUTATE), *options], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


class CommandLine(unittest.TestCase):
    def test_the_list_matches_the_source(self):
        # Exit status 0: every slip's text is in its file once, and every
        # reason of reasons.txt matches a mutant of today's source.
        ran = mutate("--list")
        self.assertEqual((ran.returncode, ran.stderr), (0, ""), ran.stdout)
        self.assertIn("\nThe table: ", ran.stdout)

    def test_a_sample_is_the_same_for_the_same_seed(self):
        first, again = mutate("--list", "--sample", "5", "--seed", "3"), mutate("--list", "--sample", "5", "--seed", "3")
        self.assertEqual(first.returncode, 0, first.stdout)
        self.assertEqual(first.stdout, again.stdout)
        self.assertEqual(len(first.stdout.strip().split("\n")), 5 + 2)

    def test_a_mutant_chosen_by_name_is_listed_alone(self):
        name = mutate("--list", "--generated").stdout.split()[0]
        ran = mutate("--list", "--generated", "--only", name)
        self.assertEqual(ran.returncode, 0)
        self.assertEqual(ran.stdout.split("\n")[0].split()[0], name)
        self.assertEqual(len(ran.stdout.strip().split("\n")), 1 + 2)

    def test_an_unknown_name_is_refused(self):
        ran = mutate("--list", "--only", "core/no-such-slip")
        self.assertEqual(ran.returncode, 2)
        self.assertIn("no mutant named core/no-such-slip", ran.stderr)


if __name__ == "__main__":
    unittest.main()
