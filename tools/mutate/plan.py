"""Which builds a mutant of a file concerns, and which of their tests
cover it: from each build's compile commands (the targets that compile
the file or include it, through any depth) and its CTest labels.

A build whose program takes in the file runs all its tests labelled
program: each runs the program.  A build whose program does not, but
whose test programs do (a header a host test includes), runs those of
its program tests that start one of them.  Any other build has nothing
to do with the file.
"""
import dataclasses
import json
import re
import shlex
from pathlib import Path

from ctest import PROGRAM_LABEL, selection

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
# CMake puts a target's objects in CMakeFiles/TARGET.dir/.
TARGET_OF_OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
PROGRAM_TARGET = "tarvek"


@dataclasses.dataclass(frozen=True)
class Step:
    """What one build does with a mutant of one file."""
    build: object  # a builds.Build
    program: bool  # its program takes in the file
    selection: tuple  # ctest's options that choose the tests that cover it


def taken_in(source, folders, tree):
    """The source and every file of the tree it includes, through any depth."""
    seen, waiting = set(), [source]
    while waiting:
        file = waiting.pop()
        if file in seen or not file.is_file():
            continue
        seen.add(file)
        for name in INCLUDE.findall(file.read_text(errors="replace")):
            for folder in [file.parent] + folders:
                if (folder / name).is_file():
                    waiting.append((folder / name).resolve())
                    break
    return {str(f.relative_to(tree)) for f in seen if f.is_relative_to(tree)}


def targets_taking(compile_commands, tree):
    """For each target, the files of the tree it takes in."""
    taking = {}
    for entry in compile_commands:
        source = (Path(entry["directory"]) / entry["file"]).resolve()
        if not source.is_relative_to(tree):
            continue
        arguments = entry.get("arguments") or shlex.split(entry.get("command", ""))
        folders = [Path(a[2:]) for a in arguments if a.startswith("-I") and len(a) > 2]
        folders += [Path(b) for a, b in zip(arguments, arguments[1:]) if a in ("-I", "-isystem")]
        output = entry.get("output") or next(
            (b for a, b in zip(arguments, arguments[1:]) if a == "-o"), "")
        target = TARGET_OF_OBJECT.search(output)
        if target:
            taking.setdefault(target.group(1), set()).update(taken_in(source, folders, tree))
    return taking


def targets_started(test, targets):
    """The targets whose programs a test's command names."""
    started = set()
    for argument in test.command:
        name = Path(argument.split("=", 1)[1] if argument.startswith("-D") else argument).name
        for target in targets:
            if name in (target, target + ".exe", target + ".com"):
                started.add(target)
    return started


class BuildReach:
    """One build's targets, what each takes in, and its program's tests."""

    def __init__(self, build, compile_commands, tests, tree):
        self.build = build
        self.taking = targets_taking(compile_commands, tree.resolve())
        self.tests = [t for t in tests if PROGRAM_LABEL in t.labels]

    def step(self, file):
        takers = {target for target, files in self.taking.items() if file in files}
        if PROGRAM_TARGET in takers:
            return Step(self.build, True, selection())
        covering = [t.number for t in self.tests if targets_started(t, takers)]
        return Step(self.build, False, selection(covering)) if covering else None


def read_reach(build, folder, tests, tree):
    return BuildReach(build, json.loads((folder / "compile_commands.json").read_text()), tests, tree)


class Plan:
    """Each file's steps, one a build that concerns it, cheapest build first."""

    def __init__(self, reaches):
        self.reaches = reaches
        self.known = {}

    def steps(self, file):
        if file not in self.known:
            self.known[file] = [s for s in (r.step(file) for r in self.reaches) if s]
        return self.known[file]

    def layer(self, file):
        """The layer of the programs that take in the file: the core when
        several do."""
        layers = {step.build.layer for step in self.steps(file) if step.program}
        return layers.pop() if len(layers) == 1 else "core"
