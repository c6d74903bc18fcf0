"""The plan on a small tree of two builds: which builds a mutant of each
file concerns and which tests cover it, from compile commands and the
tests' labels as ctest lists them."""
import json
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from builds import Build  # noqa: E402
from ctest import registered_tests  # noqa: E402
from plan import Plan, read_reach  # noqa: E402

SOURCES = {
    "src/core.h": "int decide();\n",
    "src/tail.h": '#include "core.h"\n',
    "src/os.cpp": '#include "core.h"\nint main() {}\n',
    "src/dos.cpp": '  #  include "tail.h"\nint main() {}\n',
    "tests/support/plain.h": "",
    "tests/tail_test.cpp": '#include "tail.h"\n#include "plain.h"\n',
}
# Each build's targets and the sources they compile.
TARGETS = {
    "native": {"tarvek": ["src/os.cpp"], "tarvek_tests": ["tests/tail_test.cpp"]},
    "dos": {"tarvek": ["src/dos.cpp"]},
}
# Each build's tests: name, command, labels.
TESTS = {
    "native": [
        ("Tail.Splits", ["{build}/tarvek_tests", "--gtest_filter=Tail.Splits"], "program"),
        ("cases", ["bash", "{tree}/tests/cases.sh", "{build}/tarvek"], "program;hostile_fs"),
        ("documents_agree", ["cmake", "-DSOURCE={tree}", "-P", "check.cmake"], "documents"),
        ("size", ["cmake", "-DPROGRAM={build}/tarvek", "-P", "size.cmake"], "program"),
        ("tool_plan", ["python3", "{build}/tarvek_tests_plan.py"], "tool"),
    ],
    "dos": [("dos_cases", ["bash", "run_cases.sh", "{build}/tarvek.com"], "program")],
}
BUILDS = {"native": Build("native", "default", "posix", 2), "dos": Build("dos", "dos", "dos", 1)}


def write_build(tree, folder, name):
    folder.mkdir()
    # ctest lists no command for a program that is not there.
    for program in ("tarvek", "tarvek_tests", "tarvek.com"):
        (folder / program).touch(mode=0o755)
    commands = []
    for target, sources in TARGETS[name].items():
        for source in sources:
            commands.append({
                "directory": str(folder), "file": str(tree / source),
                "command": f"c++ -I{tree / 'tests/support'} -I {tree / 'src'} "
                           f"-o CMakeFiles/{target}.dir/{source}.o -c {tree / source}",
                "output": f"CMakeFiles/{target}.dir/{source}.o"})
    (folder / "compile_commands.json").write_text(json.dumps(commands))
    lines = []
    for test, command, labels in TESTS[name]:
        words = " ".join(f'"{w.format(build=folder, tree=tree)}"' for w in command)
        lines.append(f'add_test("{test}" {words})')
        lines.append(f'set_tests_properties("{test}" PROPERTIES LABELS "{labels}")')
    (folder / "CTestTestfile.cmake").write_text("\n".join(lines) + "\n")


class SmallTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp())
        tree = cls.scratch / "tree"
        for name, text in SOURCES.items():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            (tree / name).write_text(text)
        reaches = []
        for name in ("native", "dos"):
            folder = cls.scratch / name
            write_build(tree, folder, name)
            reaches.append(read_reach(BUILDS[name], folder, registered_tests(folder, None), tree))
        cls.plan = Plan(reaches)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def steps(self, file):
        return [(s.build.name, s.program, s.selection) for s in self.plan.steps(file)]

    def test_a_file_a_program_compiles_runs_the_program_tests_of_its_build(self):
        self.assertEqual(self.steps("src/os.cpp"), [("native", True, ("-L", "program"))])
        self.assertEqual(self.plan.layer("src/os.cpp"), "posix")

    def test_a_header_every_program_includes_is_the_core(self):
        self.assertEqual(self.steps("src/core.h"),
                         [("native", True, ("-L", "program")), ("dos", True, ("-L", "program"))])
        self.assertEqual(self.plan.layer("src/core.h"), "core")

    def test_a_header_only_a_test_program_includes_runs_that_programs_tests(self):
        self.assertEqual(self.steps("src/tail.h"), [("native", False, ("-L", "program", "-I", "0,0,0,1")),
                                                   ("dos", True, ("-L", "program"))])
        self.assertEqual(self.plan.layer("src/tail.h"), "dos")

    def test_a_header_is_taken_in_through_any_depth_of_includes(self):
        self.assertEqual(self.steps("tests/support/plain.h"),
                         [("native", False, ("-L", "program", "-I", "0,0,0,1"))])

    def test_a_file_no_target_takes_in_concerns_no_build(self):
        self.assertEqual(self.steps("src/none.h"), [])


if __name__ == "__main__":
    unittest.main()
