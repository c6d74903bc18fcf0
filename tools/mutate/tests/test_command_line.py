"""The tool's command line on this tree, nothing built: its lists and its
refusals, and its list on a copy of the tree whose sources were edited as
a developer edits them every day."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from places import Places  # noqa: E402

TOOL = Path(__file__).resolve().parents[1]
MUTATE = TOOL / "mutate.py"


def mutate(*options, tool=MUTATE):
    return subprocess.run([sys.executable, "-B", str(tool), *options], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def edited(text, edits):
    """text with each (start, end, replacement), none overlapping."""
    for start, end, replacement in sorted(edits, reverse=True):
        text = text[:start] + replacement + text[end:]
    return text


def messages_reworded(text):
    """Every message of a table of macro calls reworded."""
    places = Places(text)
    return edited(text, [(t.start + 1, t.start + 1, "Reworded: ") for k, t in enumerate(places.code.tokens)
                         if t.kind == "string" and places.row_of_call(k)])


def locals_renamed(text):
    """One local of every function renamed."""
    places, edits = Places(text), []
    for scope in (s for s in places.scopes if s.kind == "function"):
        names = sorted(places.locals_of(scope)[0])
        edits += [(t.start, t.end, t.text + "_renamed") for t in
                  places.code.tokens[scope.params[0]:scope.last] if names and t.text == names[0]]
    return edited(text, edits)


def first_function_moved_to_the_end(text):
    places = Places(text)
    t, function = places.code.tokens, next(s for s in places.scopes if s.kind == "function")
    start, end = t[places.statement_start(function.params[0])].start, t[function.last].end
    return text[:start] + text[end:] + "\n" + text[start:end] + "\n"


class CommandLine(unittest.TestCase):
    def test_the_list_matches_the_source(self):
        # Exit status 0: every slip finds its place once, and every reason
        # of reasons.txt a mutant of today's source.
        ran = mutate("--list")
        self.assertEqual((ran.returncode, ran.stderr), (0, ""), ran.stdout)
        self.assertIn("\nThe table: ", ran.stdout)

    def test_the_list_still_matches_once_messages_locals_and_a_function_moved(self):
        with tempfile.TemporaryDirectory() as copy:
            shutil.copytree(TOOL.parents[1] / "src", Path(copy) / "src")
            shutil.copytree(TOOL, Path(copy) / "tools" / "mutate")
            for source in (Path(copy) / "src").iterdir():
                source.write_text(messages_reworded(source.read_text()))
            posix = Path(copy) / "src" / "os_posix.cpp"
            posix.write_text(first_function_moved_to_the_end(locals_renamed(posix.read_text())))
            self.assertTrue(any("Reworded: " in f.read_text() for f in (Path(copy) / "src").iterdir()))
            self.assertIn("_renamed", posix.read_text())
            ran = mutate("--list", tool=Path(copy) / "tools" / "mutate" / "mutate.py")
        self.assertEqual((ran.returncode, ran.stderr), (0, ""), ran.stdout)
        self.assertEqual(ran.stdout.split("\n")[-2], mutate("--list").stdout.split("\n")[-2])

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
