"""What the tool asks of CTest and reads from it: the tests a build
registers with their labels, the outcome of a run, and the order of the
next run."""
import dataclasses
import json
import re
import subprocess
from pathlib import Path

# The tests of the program or its core: what every mutant must be killed by.
PROGRAM_LABEL = "program"


@dataclasses.dataclass(frozen=True)
class Test:
    number: int  # as ctest -I counts them
    name: str
    command: tuple
    labels: frozenset


def tests_of(listing):
    """The tests of ctest --show-only=json-v1's listing."""
    tests = []
    for number, test in enumerate(json.loads(listing)["tests"], 1):
        labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
        tests.append(Test(number, test["name"], tuple(test.get("command", ())), frozenset(labels)))
    return tests


def registered_tests(folder, env):
    """The tests of a built folder: listing them runs GoogleTest's discovery,
    under Wine too, in the environment of the suite."""
    listed = subprocess.run(["ctest", "--test-dir", str(folder), "--show-only=json-v1"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if listed.returncode != 0:
        raise OSError(f"ctest cannot list the tests of {folder}: {listed.stderr.strip()}")
    return tests_of(listed.stdout)


def selection(numbers=None):
    """ctest's options that choose the program's tests, or only those numbered."""
    chosen = ["-L", PROGRAM_LABEL]
    return tuple(chosen + (["-I", "0,0,0," + ",".join(map(str, numbers))] if numbers else []))


def listed_tests(output, heading, why):
    """The names ctest lists under heading, each with why in brackets."""
    names = []
    listing = False
    for line in output.splitlines():
        if line.startswith(heading):
            listing = True
        elif listing:
            found = re.match(r"\s+\d+ - (.+) \((" + why + r")\)$", line)
            if not found:
                break
            names.append(found.group(1))
    return names


def failed_tests(output):
    return listed_tests(output, "The following tests FAILED:", "[^)]*")


def skipped_tests(output):
    return listed_tests(output, "The following tests did not run:", "Skipped")


def plain_names(names):
    """Test names without the comment GoogleTest's discovery adds to a parameter's."""
    return [name.split("  # ")[0] for name in names]


def shown(names, most=3):
    plain = plain_names(names)
    more = f" and {len(plain) - most} more" if len(plain) > most else ""
    return ", ".join(plain[:most]) + more


class Costs:
    """Each test's seconds as ctest recorded them in a build, NAME RUNS
    SECONDS a line, and the tests that failed last after ---.  ctest starts
    the dearest tests first and those that failed last before them: the
    record turned round starts the cheapest, and a test that caught the
    last mutant still first."""

    FILE = Path("Testing/Temporary/CTestCostData.txt")

    def __init__(self, folder):
        self.path = folder / self.FILE
        self.seconds = {}

    def learn(self):
        """Takes in the record of a run without a mutant."""
        for line in self.path.read_text().splitlines() if self.path.exists() else []:
            if line == "---":
                break
            name, _, seconds = line.rsplit(" ", 2) if line.count(" ") >= 2 else (line, "", "0")
            self.seconds[name] = float(seconds)

    def cheapest_first(self):
        if not self.seconds or not self.path.exists():
            return
        text = self.path.read_text()
        failed = text.split("---\n", 1)[1] if "---\n" in text else ""
        most = max(self.seconds.values())
        lines = [f"{name} 1 {most - seconds + 0.01:.3f}" for name, seconds in self.seconds.items()]
        self.path.write_text("\n".join(lines) + "\n---\n" + failed)
