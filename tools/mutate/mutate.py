#!/usr/bin/env python3
"""Tries every edit of tools/mutate/edits.py on its own and says which the suites missed.

Each edit is one slip a developer could make in src/: applied to a copy of
the source tree, never to the checkout, the builds that compile the file are
rebuilt and the suites that cover them run.  An edit that no suite notices is
a program that would ship broken with every test passing: it survives, and is
printed.  An edit marked equivalent in the table must survive, since it cannot
change what the program does, and so must one marked out of reach, which
changes it only where no suite here can go; if a suite fails on either, the
mark is wrong.  The edits out of reach are printed, with their reasons, on
every run.

    tools/mutate/mutate.py                   every edit, one worker per core
    tools/mutate/mutate.py --layer dos       the edits of one layer
    tools/mutate/mutate.py --only NAME,...   some edits by name
    tools/mutate/mutate.py --list            the table, nothing run
    tools/mutate/mutate.py --sample 150      150 mutants of the generator (generate.py)
    tools/mutate/mutate.py --generated       every mutant of the generator

The generator's mutants are edits by rule over src/: one that does not
build is dropped, and so is one whose programs are byte for byte those
without it.  A survivor that cannot change what the program does, or only
where no suite here can go, is kept in reasons.txt with the reason.

Each worker keeps its copy of the tree and its configured builds under
build-mutate/ (--work), so that a second run rebuilds only what an edit
touches.  The exit status is 0 when every edit that changes behaviour was
caught and the table matches the source, 1 otherwise.
"""
import argparse
import concurrent.futures
import dataclasses
import json
import os
import queue
import random
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the table
sys.path.insert(0, str(Path(__file__).resolve().parent))
from edits import EDITS, Edit, layer_of, mark_of  # noqa: E402
from generate import entry_of, key_of, mutants_of, read_reasons  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
REASONS = Path(__file__).resolve().parent / "reasons.txt"


@dataclasses.dataclass(frozen=True)
class Build:
    preset: str  # of CMakePresets.json, configured in a folder of the worker's
    ctest_jobs: int
    env: tuple = ()


# Cheapest suite first: an edit is caught once any of them fails.  Which
# of them compile a file the builds' own compile commands say.
BUILDS = {
    "native": Build("default", 2),
    "musl": Build("musl", 2),
    "dos": Build("dos", 1),
    "windows": Build("windows-x86_64", 4, (("WINEDEBUG", "-all"),)),
}
# The layer a build's program is, for the figures.
LAYER_OF_BUILD = {"native": "posix", "musl": "posix", "dos": "dos", "windows": "win"}
LAYERS = ("core", "posix", "win", "dos")


def configure_presets():
    return {preset["name"] for preset in
            json.loads((REPO / "CMakePresets.json").read_text()).get("configurePresets", [])}


def available_builds():
    """The builds whose preset exists, and a word on each left out."""
    presets = configure_presets()
    missing = [name for name, build in BUILDS.items() if build.preset not in presets]
    notes = [f"{name}: CMakePresets.json has no preset {BUILDS[name].preset}: its build is skipped"
             for name in missing]
    return [name for name in BUILDS if name not in missing], notes


# The core's own unit tests and the changelog check do not run the program:
# they cannot see an edit that reaches the program alone.
NOT_THE_PROGRAM = r"^(Cases/)?Core\.|^changelogs_in_step$"

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
GOOGLETEST_SUITE = re.compile(r"^[ \t]*(?:TYPED_)?TEST(?:_F|_P)?[ \t]*\([ \t]*(\w+)[ \t]*,", re.M)


@dataclasses.dataclass(frozen=True)
class Plan:
    """What one build does with an edit of one file."""
    build: str
    program: bool  # its program compiles the file
    selection: tuple = ()  # ctest's options that choose the tests that can see it


class Reach:
    """Which of a build's sources take in each file, from its compile commands
    and the sources' own includes."""

    def __init__(self, tree, build_dir):
        self.tree = tree
        self.program, self.tests = [], []
        for entry in json.loads((build_dir / "compile_commands.json").read_text()):
            source = (Path(entry["directory"]) / entry["file"]).resolve()
            if not source.is_relative_to(tree):
                continue
            arguments = entry.get("arguments") or shlex.split(entry.get("command", ""))
            folders = [Path(a[2:]) for a in arguments if a.startswith("-I") and len(a) > 2]
            folders += [Path(b) for a, b in zip(arguments, arguments[1:]) if a in ("-I", "-isystem")]
            taken = self.taken_in(source, folders)
            output = entry.get("output") or next(
                (b for a, b in zip(arguments, arguments[1:]) if a == "-o"), "")
            # CMake puts a target's objects in CMakeFiles/TARGET.dir/.
            in_program = "/tarvek.dir/" in "/" + output
            (self.program if in_program else self.tests).append((source, taken))

    def taken_in(self, source, folders):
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
        return {str(f.relative_to(self.tree)) for f in seen if f.is_relative_to(self.tree)}

    def plan(self, build, file):
        program = any(file in taken for _, taken in self.program)
        tests = [source for source, taken in self.tests if file in taken]
        if program:
            return Plan(build, True, () if tests else ("-E", NOT_THE_PROGRAM))
        if not tests:
            return None
        suites = sorted({name for source in tests
                         for name in GOOGLETEST_SUITE.findall(source.read_text(errors="replace"))})
        return Plan(build, False, ("-R", "(^|/)(" + "|".join(suites) + r")\.") if suites else ())


def layer_of_plans(plans):
    layers = {LAYER_OF_BUILD[plan.build] for plan in plans if plan.program}
    return layers.pop() if len(layers) == 1 else "core"


# What a suite may take, so that an edit that writes without end cannot
# exhaust the machine: heap and file size (a test makes a sparse 5 GiB plot).
LIMITS = (
    (resource.RLIMIT_DATA, 2 << 30),
    (resource.RLIMIT_FSIZE, 6 << 30),
)


def limited():
    for which, value in LIMITS:
        resource.setrlimit(which, (value, value))


def session_members(session):
    members = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session:
            members.append(int(entry.name))
    return members


def kill_session(session):
    """Ends every process the run started, however it detached its group."""
    for _ in range(20):
        members = session_members(session)
        if not members:
            return
        for pid in members:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)


@dataclasses.dataclass
class Ran:
    status: int  # None when it ran out of time
    output: str
    seconds: float


def run(command, cwd, env, log, timeout=None, limit=False):
    started = time.monotonic()
    with open(log, "a") as out:
        out.write(f"\n$ {' '.join(map(str, command))}\n")
        out.flush()
        process = subprocess.Popen(
            [str(part) for part in command], cwd=cwd, env=env, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True,
            preexec_fn=limited if limit else None)
        collected = []
        reader = threading.Thread(target=lambda: collected.append(process.stdout.read()))
        reader.start()
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            status = None
        kill_session(process.pid)
        process.wait()
        reader.join()
        text = collected[0].decode(errors="replace") if collected else ""
        out.write(text)
        if status is None:
            out.write(f"\n(stopped after {timeout:.0f} s)\n")
    return Ran(status, text, time.monotonic() - started)


def listed_tests(ctest_output, heading, why):
    """The names ctest lists under heading, each with why in brackets."""
    names = []
    listing = False
    for line in ctest_output.splitlines():
        if line.startswith(heading):
            listing = True
        elif listing:
            found = re.match(r"\s+\d+ - (.+) \((" + why + r")\)$", line)
            if not found:
                break
            names.append(found.group(1))
    return names


def failed_tests(ctest_output):
    return listed_tests(ctest_output, "The following tests FAILED:", "[^)]*")


def skipped_tests(ctest_output):
    return listed_tests(ctest_output, "The following tests did not run:", "Skipped")


def shown(names, most=3):
    """A few test names, without the comment GoogleTest's discovery adds to a parameter's."""
    plain = [name.split("  # ")[0] for name in names]
    more = f" and {len(plain) - most} more" if len(plain) > most else ""
    return ", ".join(plain[:most]) + more


def source_files():
    """What the tree copy holds: the checkout as it is, uncommitted changes too."""
    if (REPO / ".git").exists():
        listed = subprocess.run(
            ["git", "-C", str(REPO), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, stdout=subprocess.PIPE).stdout.decode().split("\0")
        return sorted(name for name in listed if name and (REPO / name).is_file())
    return sorted(str(path.relative_to(REPO)) for path in REPO.rglob("*")
                  if path.is_file() and not path.relative_to(REPO).parts[0].startswith(("build", "dist", "out")))


def sync_tree(tree, names):
    """Copies what differs, so that unchanged files keep their times and stay built.
    Returns the names copied."""
    wanted = set(names)
    changed = []
    for name in names:
        source, copy = REPO / name, tree / name
        content = source.read_bytes()
        if copy.is_file() and copy.read_bytes() == content:
            continue
        copy.parent.mkdir(parents=True, exist_ok=True)
        copy.write_bytes(content)
        shutil.copymode(source, copy)
        changed.append(name)
    for path in list(tree.rglob("*")):
        relative = path.relative_to(tree)
        if relative.parts[0].startswith("build"):
            continue
        if path.is_file() and str(relative) not in wanted:
            path.unlink()
    return changed


class SuiteBroken(Exception):
    pass


@dataclasses.dataclass
class Outcome:
    edit: object  # an Edit of the table or a generated Mutant
    verdict: str  # killed, survived, does-not-build, same-programs, suite-errors
    by: str = ""  # the build whose suite caught it, and how
    seconds: float = 0.0
    suites: dict = dataclasses.field(default_factory=dict)  # build -> whether its suite failed
    layer: str = ""


# One worker at a time makes the Wine prefix the others copy.
TEMPLATE_LOCK = threading.Lock()


class Worker:
    def __init__(self, index, work, names):
        self.work = work
        self.root = work / f"worker-{index}"
        self.tree = self.root / "tree"
        self.log_dir = work / "logs"
        self.tree.mkdir(parents=True, exist_ok=True)
        (self.root / "home").mkdir(exist_ok=True)
        # The tests' scratch folders: reachable by the unprivileged user that
        # some of them run the program as, and emptied after every edit.
        self.tmp = Path(tempfile.mkdtemp(prefix=f"tarvek-mutate-{index}-"))
        self.tmp.chmod(0o755)
        self.env = dict(os.environ, HOME=str(self.root / "home"), TMPDIR=str(self.tmp),
                        WINEPREFIX=str(self.root / "wine"), WINEDEBUG="-all",
                        CMAKE_BUILD_PARALLEL_LEVEL="2")
        self.env.pop("MAKEFLAGS", None)
        # A toolchain file or a preset counts only when a build is
        # configured: then the builds start afresh.
        changed = sync_tree(self.tree, names)
        if any(name.startswith("cmake/") or name == "CMakePresets.json" for name in changed):
            shutil.rmtree(self.root / "builds", ignore_errors=True)
        self.baseline = {}  # (build, selection) -> seconds its suite took without an edit
        self.programs = {}  # build -> its program's bytes without an edit
        self.costs = {}  # build -> each test's seconds without an edit
        self.lock_free_log = self.root / "setup.log"

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)
        quiet = {"env": self.env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        if (self.root / "wine").exists():
            subprocess.run(["wineserver", "-k"], **quiet)
        if (self.root / "nobody" / "wine").exists():
            subprocess.run(self.NOBODY + self.nobody_env() + ["wineserver", "-k"], **quiet)

    def empty_tmp(self):
        # A suite stopped for hanging leaves behind what its runners would
        # have undone: the mounts of the hostile file systems, and their
        # loop devices.
        inside = str(self.tmp) + "/"
        mounts = [line.split()[1] for line in Path("/proc/mounts").read_text().splitlines()]
        for mount in sorted((m for m in mounts if m.startswith(inside)), reverse=True):
            subprocess.run(["umount", "-l", mount], stderr=subprocess.DEVNULL)
        loops = subprocess.run(["losetup", "--list", "--noheadings", "--output", "NAME,BACK-FILE"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for line in loops.stdout.splitlines():
            device, _, backing = line.partition(" ")
            if backing.strip().startswith(inside):
                subprocess.run(["losetup", "--detach", device], stderr=subprocess.DEVNULL)
        for entry in self.tmp.iterdir():
            if entry.is_dir() and not entry.is_symlink():
                subprocess.run(["chmod", "-R", "u+rwx", str(entry)], stderr=subprocess.DEVNULL)
                shutil.rmtree(entry, ignore_errors=True)
            else:
                entry.unlink(missing_ok=True)

    def build_dir(self, build):
        return self.root / "builds" / build

    def compile(self, build, log, target=None):
        command = ["cmake", "--build", self.build_dir(build)]
        return run(command + (["--target", target] if target else []), self.tree, self.env, log)

    def program_bytes(self, build):
        for name in ("tarvek", "tarvek.exe", "tarvek.com"):
            if (self.build_dir(build) / name).is_file():
                return (self.build_dir(build) / name).read_bytes()
        return None

    COST_DATA = Path("Testing/Temporary/CTestCostData.txt")

    def read_costs(self, build):
        """Each test's seconds as ctest recorded them: NAME RUNS SECONDS a line."""
        costs = {}
        path = self.build_dir(build) / self.COST_DATA
        for line in path.read_text().splitlines() if path.exists() else []:
            if line == "---":
                break
            name, _, seconds = line.rsplit(" ", 2) if line.count(" ") >= 2 else (line, "", "0")
            costs[name] = float(seconds)
        return costs

    def cheapest_first(self, build):
        """ctest starts the dearest tests first, by its record of their times,
        and those that failed last before them: the record turned round starts
        the cheapest, and a test that caught the last edit still first."""
        costs = self.costs.get(build)
        path = self.build_dir(build) / self.COST_DATA
        if not costs or not path.exists():
            return
        text = path.read_text()
        failed = text.split("---\n", 1)[1] if "---\n" in text else ""
        most = max(costs.values())
        lines = [f"{name} 1 {most - seconds + 0.01:.3f}" for name, seconds in costs.items()]
        path.write_text("\n".join(lines) + "\n---\n" + failed)

    def suite(self, plan, log, timeout, only=None, first_failure=False):
        build = plan.build
        settings = BUILDS[build]
        command = ["ctest", "--test-dir", self.build_dir(build), "--output-on-failure",
                   "--no-tests=error", "-j", str(settings.ctest_jobs)]
        if only:
            command += ["-R", "^(" + "|".join(re.escape(name) for name in only) + ")$"]
        else:
            command += list(plan.selection)
        if first_failure:
            self.cheapest_first(build)
            command.append("--stop-on-failure")
        env = dict(self.env, **dict(settings.env))
        ran = run(command, self.tree, env, log, timeout=timeout, limit=True)
        if build == "windows":
            self.reap_wine()
        self.empty_tmp()
        skipped = skipped_tests(ran.output) if ran.status == 0 and build == "windows" else []
        if skipped and os.geteuid() == 0 and shutil.which("setpriv"):
            again = self.as_unprivileged(skipped, log, timeout)
            if again.status != 0:
                listing = "".join(f"  0 - {name} (Failed)\n" for name in skipped)
                return Ran(again.status, again.output + "\nThe following tests FAILED:\n" + listing,
                           ran.seconds + again.seconds)
        return ran

    NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

    # A prefix's copies of Wine's DLLs, 1.2 of its 1.3 GiB, which Wine only
    # reads: hard links to the template's.  The rest, the registry among it,
    # which Wine rewrites in place, is each prefix's own.
    COPY_PREFIX = (
        'cd "$0" && mkdir -p "$1" && '
        "tar --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/syswow64 "
        "--exclude=./drive_c/windows/winsxs -cf - . | tar -xf - -C \"$1\" && "
        'for dlls in system32 syswow64 winsxs; do '
        '[ ! -e "drive_c/windows/$dlls" ] || cp -al "drive_c/windows/$dlls" "$1/drive_c/windows/"; '
        "done")

    def wine_prefix(self, prefix, template_home, log, as_nobody=False):
        """A Wine prefix at prefix, copied from one made once for every worker,
        its DLLs shared."""
        if prefix.exists():
            return
        template = template_home / "wine"
        user = self.NOBODY if as_nobody else []
        with TEMPLATE_LOCK:
            if not template.exists():
                (template_home / "tmp").mkdir(parents=True, exist_ok=True)
                if as_nobody:
                    subprocess.run(["chown", "-R", "65534:65534", str(template_home)], check=True)
                env = ["env", f"HOME={template_home}", f"WINEPREFIX={template}",
                       f"TMPDIR={template_home / 'tmp'}", "WINEDEBUG=-all"]
                # The server writes the registry out as it ends.
                run(user + env + ["sh", "-c", "wineboot -i && wineserver -w"], template_home,
                    self.env, log)
        run(user + ["sh", "-c", self.COPY_PREFIX, template, prefix], self.root, self.env, log)

    def reap_wine(self):
        """Ends every Wine process of this worker's prefixes.  A suite stopped at
        its first failure never runs its fixture's cleanup, which ends the
        server it made persistent; left, one server and its services stay
        behind for every edit a Windows suite caught, and the machine fills."""
        prefixes = {f"WINEPREFIX={self.root / 'wine'}".encode(),
                    f"WINEPREFIX={self.root / 'nobody' / 'wine'}".encode()}
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                environment = (entry / "environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if prefixes.intersection(environment):
                try:
                    os.kill(int(entry.name), signal.SIGKILL)
                except OSError:
                    pass

    def nobody_env(self):
        home = self.root / "nobody"
        return ["env", f"HOME={home}", f"WINEPREFIX={home / 'wine'}", f"TMPDIR={home / 'tmp'}",
                "WINEDEBUG=-all"]

    def as_unprivileged(self, names, log, timeout):
        """Runs again as nobody what skipped under root, as .ci/run does: Wine run
        as root opens a read-only file for writing."""
        home = self.root / "nobody"
        (home / "tmp").mkdir(parents=True, exist_ok=True)
        for program in ("tarvek.exe", "tarvek_tests.exe"):
            shutil.copy(self.build_dir("windows") / program, home / program)
        subprocess.run(["chown", "-R", "65534:65534", str(home)], check=True)
        self.wine_prefix(home / "wine", self.work / "nobody-template", log, as_nobody=True)
        only = ":".join(name.split("  # ")[0] for name in names)
        ran = run(self.NOBODY + self.nobody_env() +
                  ["wine", home / "tarvek_tests.exe", f"--gtest_filter={only}"],
                  home, self.env, log, timeout=timeout, limit=True)
        self.reap_wine()
        if "[  SKIPPED ]" in ran.output and ran.status == 0:
            return Ran(1, ran.output + "\n(skipped as nobody too)\n", ran.seconds)
        return ran

    def configure(self, build):
        """A configured build, its compile commands written: what they compile says
        which builds an edit concerns."""
        log = self.lock_free_log
        folder = self.build_dir(build)
        commands = ["-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
        if not (folder / "CMakeCache.txt").exists():
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            configure = ["cmake", "-S", self.tree, "-B", folder, "--preset", BUILDS[build].preset]
            if run(configure + generator + commands, self.tree, self.env, log).status != 0:
                raise SuiteBroken(f"{build}: the configure step failed, see {log}")
        elif not (folder / "compile_commands.json").exists():
            if run(["cmake"] + commands + [folder], self.tree, self.env, log).status != 0:
                raise SuiteBroken(f"{build}: the configure step failed, see {log}")

    def prepare(self, plan):
        """Configures and builds once, and runs the suite without an edit: it must pass."""
        build = plan.build
        key = (build, plan.selection)
        if key in self.baseline:
            return
        log = self.lock_free_log
        if build == "windows":
            self.wine_prefix(self.root / "wine", self.work / "wine-template", log)
        self.configure(build)
        if self.compile(build, log).status != 0:
            raise SuiteBroken(f"{build}: the tree does not build without an edit, see {log}")
        self.programs[build] = self.program_bytes(build)
        for attempt in range(2):
            ran = self.suite(plan, log, timeout=900)
            if ran.status == 0:
                self.baseline[key] = ran.seconds
                self.costs.setdefault(build, {}).update(self.read_costs(build))
                return
        raise SuiteBroken(f"{build}: the suite fails without an edit, see {log}")

    def try_edit(self, edit, plans, every_suite):
        """Applies one edit, judges it and puts the file back.  A generated
        mutant is first built as far as the programs, which tell whether
        it changed anything."""
        started = time.monotonic()
        generated = not isinstance(edit, Edit)
        log = self.log_dir / f"{edit.name.replace(':', '/')}.log"
        log.parent.mkdir(parents=True, exist_ok=True)
        path = self.tree / edit.file
        pristine = (REPO / edit.file).read_text()
        edited = edit.apply(pristine) if generated else pristine.replace(edit.find, edit.replace, 1)
        was, now = (edit.lines(pristine)[:2] if generated else (edit.find, edit.replace))
        log.write_text(f"{edit.file}: {edit.kind}\n- {was}\n+ {now}\n")
        outcome = lambda verdict, by="", suites=None: Outcome(
            edit, verdict, by, time.monotonic() - started, suites or {}, layer_of_plans(plans))
        caught = []
        suites = {}
        try:
            for plan in plans:
                self.prepare(plan)
            path.write_text(edited)
            if generated:
                same = True
                for plan in plans:
                    if self.compile(plan.build, log, "tarvek" if plan.program else None).status != 0:
                        return outcome("does-not-build", plan.build)
                    same = same and (not plan.program or
                                     self.program_bytes(plan.build) == self.programs[plan.build])
                if same:
                    return outcome("same-programs")
            for plan in plans:
                if self.compile(plan.build, log).status != 0:
                    return outcome("does-not-build", plan.build)
                verdict = self.judge(plan, log)
                if verdict is None:
                    return outcome("suite-errors", plan.build)
                suites[plan.build] = bool(verdict)
                if verdict:
                    caught.append(f"{plan.build}: {verdict}")
                    if not every_suite:
                        break
        finally:
            path.write_text(pristine)
        return outcome("killed" if caught else "survived", "; ".join(caught), suites)

    def judge(self, plan, log):
        """How the suite caught the edit, "" if it passed, or None if it kept
        failing without a test that failed."""
        # A suite that takes far longer than it did without the edit is
        # waiting for a program that never ends.
        timeout = 20 + 5 * self.baseline[(plan.build, plan.selection)]
        # ctest can fail with no test failed ("Errors while running CTest",
        # seen once under load on an edit that changes nothing): that proves
        # nothing against the edit, and it runs again.
        for attempt in range(3):
            ran = self.suite(plan, log, timeout, first_failure=True)
            if ran.status is None:
                return "the suite hangs"
            if ran.status == 0:
                return ""
            failed = failed_tests(ran.output)
            if failed:
                break
        else:
            return None
        # Once more, those tests alone: a test that fails once under load is
        # no proof against the edit.
        again = self.suite(plan, log, timeout, only=failed)
        if again.status is None:
            return "the suite hangs"
        if again.status != 0 and failed_tests(again.output):
            return shown(failed_tests(again.output))
        ran = self.suite(plan, log, timeout, first_failure=True)
        if ran.status is None:
            return "the suite hangs"
        return shown(failed_tests(ran.output)) if ran.status != 0 and failed_tests(ran.output) else ""


def stale_edits(edits):
    """Edits whose text is not exactly once in today's source."""
    faults = []
    for edit in edits:
        source = (REPO / edit.file).read_text()
        count = source.count(edit.find)
        if count != 1:
            faults.append(f"{edit.name}: {edit.file} holds its text {count} times, not once")
        if edit.find == edit.replace:
            faults.append(f"{edit.name}: the edit changes nothing")
    names = [edit.name for edit in edits]
    faults += [f"{name}: named twice" for name in sorted({n for n in names if names.count(n) > 1})]
    return faults


def shown_text(text):
    """An edit's text on one line."""
    return text.replace("\n", "\\n")


def line_of(edit):
    source = (REPO / edit.file).read_text()
    return source[: source.find(edit.find)].count("\n") + 1


def report(outcomes, edits, seconds, every_suite):
    layers = ["core", "posix", "win", "dos"]
    print("\nlayer   tried  killed  equivalent  out of reach  survived  other")
    for layer in layers + ["all"]:
        mine = [o for o in outcomes if layer == "all" or layer_of(o.edit) == layer]
        if not mine:
            continue
        count = lambda verdict, mark: sum(o.verdict == verdict and mark_of(o.edit)[0] == mark
                                          for o in mine)
        killed, survived = count("killed", ""), count("survived", "")
        equivalent, out_of_reach = count("survived", "equivalent"), count("survived", "out of reach")
        other = len(mine) - killed - survived - equivalent - out_of_reach
        print(f"{layer:7} {len(mine):5}  {killed:6}  {equivalent:10}  {out_of_reach:12}  "
              f"{survived:8}  {other:5}")
    print(f"({len(outcomes)} of {len(edits)} edits in {seconds:.0f} s)")
    if every_suite:
        print("\nsuite    edits run  failed on  (edits that change behaviour)")
        for build in BUILDS:
            ran = [o for o in outcomes if build in o.suites and not mark_of(o.edit)[0]]
            if ran:
                failed = sum(o.suites[build] for o in ran)
                print(f"{build:8} {len(ran):9}  {failed:9}")

    faults = False
    for title, pick, fault in (
            ("Survived: no suite failed on these edits, which change behaviour",
             lambda o: o.verdict == "survived" and not mark_of(o.edit)[0], True),
            ("Marked equivalent or out of reach, but a suite failed: the mark is wrong",
             lambda o: o.verdict == "killed" and mark_of(o.edit)[0], True),
            ("Do not build: the table's edit is no slip a developer would ship",
             lambda o: o.verdict == "does-not-build", True),
            ("Out of reach: these change behaviour only where no suite here can go",
             lambda o: o.verdict == "survived" and mark_of(o.edit)[0] == "out of reach", False)):
        chosen = sorted((o for o in outcomes if pick(o)), key=lambda o: o.edit.name)
        if not chosen:
            continue
        faults = faults or fault
        print(f"\n{title}:")
        for o in chosen:
            e = o.edit
            print(f"  {e.name} ({e.kind}) {e.file}:{line_of(e)}{'  ' + o.by if o.by else ''}")
            print(f"    - {shown_text(e.find)}\n    + {shown_text(e.replace)}")
            if mark_of(e)[1]:
                print(f"    ({mark_of(e)[1]})")
    return faults


def generated_mutants():
    """Every mutant of the generator over src/, as the files are now."""
    found = []
    for path in sorted(list(REPO.glob("src/*.h")) + list(REPO.glob("src/*.cpp"))):
        found += mutants_of(str(path.relative_to(REPO)), path.read_text())
    return found


def kept_reasons(mutants):
    """The reason kept for each mutant that has one, and the faults of the
    reasons file: an entry that is no entry, or that matches no mutant."""
    reasons, faults = read_reasons(REASONS)
    texts = {}
    keys = {}
    for m in mutants:
        text = texts.setdefault(m.file, (REPO / m.file).read_text())
        keys.setdefault(key_of(m, text), []).append(m)
    given = {}
    for reason in reasons:
        if reason.key not in keys:
            faults.append(f"{REASONS.name}:{reason.line}: matches no mutant of {reason.key[0]} "
                          f"today: {reason.key[2][0].strip()}")
            continue
        for m in keys[reason.key]:
            given[m.name] = reason
    return given, faults


def generated_report(outcomes, total, seconds, reasons, work):
    print("\nlayer   generated  not built  same programs  live  killed  listed  survived  "
          "errors  seconds")
    for layer in LAYERS + ("all",):
        mine = [o for o in outcomes if layer == "all" or o.layer == layer]
        if not mine:
            continue
        count = lambda verdict, listed=None: sum(
            o.verdict == verdict and (listed is None or (o.edit.name in reasons) == listed)
            for o in mine)
        not_built, same = count("does-not-build"), count("same-programs")
        live = len(mine) - not_built - same
        spent = seconds if layer == "all" else sum(o.seconds for o in mine)
        print(f"{layer:7} {len(mine):9}  {not_built:9}  {same:13}  {live:4}  "
              f"{count('killed', False):6}  {count('survived', True):6}  "
              f"{count('survived', False):8}  {count('suite-errors'):6}  {spent:7.0f}")
    print(f"({len(outcomes)} of the generator's {total} mutants in {seconds:.0f} s; "
          "the seconds of a layer are its workers', those of all the run's)")

    faults = False
    kept = []
    for title, pick in (
            ("Survived: no suite failed on these mutants, and reasons.txt gives no reason",
             lambda o: o.verdict == "survived" and o.edit.name not in reasons),
            ("Listed in reasons.txt, but a suite failed: the reason is wrong",
             lambda o: o.verdict == "killed" and o.edit.name in reasons),
            ("The suite failed without a failing test, three times",
             lambda o: o.verdict == "suite-errors")):
        chosen = sorted((o for o in outcomes if pick(o)), key=lambda o: (o.edit.file, o.edit.line))
        if not chosen:
            continue
        faults = True
        print(f"\n{title}:")
        for o in chosen:
            m = o.edit
            text = (REPO / m.file).read_text()
            was, now = m.lines(text)[:2]
            print(f"  {m.name}{'  ' + o.by if o.by else ''}")
            print(f"    - {shown_text(was.strip())}\n    + {shown_text(now.strip())}")
            if o.verdict == "survived":
                kept.append(entry_of("equivalent", "?", key_of(m, text)))
    if kept:
        (work / "logs" / "survivors.txt").write_text("\n".join(kept))
        print(f"\nAs entries of reasons.txt, each to be given its mark and reason: "
              f"{work / 'logs' / 'survivors.txt'}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--layer", choices=LAYERS, action="append",
                        help="only this layer's edits (may be given again)")
    parser.add_argument("--only", help="only these edits, or with --generated these mutants "
                        "(FILE:LINE:KIND:N), by name, separated by commas")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2,
                        help="edits tried at once (default: the number of cores)")
    parser.add_argument("--every-suite", action="store_true",
                        help="run every suite a core edit concerns, not only up to the first that fails")
    parser.add_argument("--work", type=Path, default=REPO / "build-mutate",
                        help="the workers' trees and builds, and the logs (default: build-mutate)")
    parser.add_argument("--list", action="store_true", help="print the table and stop")
    parser.add_argument("--generated", action="store_true",
                        help="every mutant of the generator, not the table's edits")
    parser.add_argument("--sample", type=int, metavar="N",
                        help="N mutants of the generator, chosen at random")
    parser.add_argument("--seed", type=int, default=1, help="of the sample's choice (default: 1)")
    args = parser.parse_args()

    mutants = generated_mutants()
    reasons, reason_faults = kept_reasons(mutants)
    if reason_faults:
        print("reasons.txt does not match the source:\n  " + "\n  ".join(reason_faults))
    if args.generated or args.sample:
        return run_generated(args, mutants, reasons, reason_faults)

    edits = list(EDITS)
    if args.layer:
        edits = [e for e in edits if layer_of(e) in args.layer]
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {e.name for e in EDITS}
        if unknown:
            parser.error("no edit named " + ", ".join(sorted(unknown)))
        edits = [e for e in edits if e.name in wanted]
    faults = stale_edits(EDITS)
    if faults:
        print("The table does not match the source:\n  " + "\n  ".join(faults))
        return 1
    if args.list:
        for e in edits:
            kind, why = mark_of(e)
            mark = f"  [{kind}: {why}]" if kind else ""
            print(f"{e.name:40} {e.kind:12} {e.file}:{line_of(e)}{mark}")
        print(f"\nThe generator: {len(mutants)} mutants; reasons.txt gives {len(reasons)} of them "
              "a reason")
        return 1 if reason_faults else 0

    # The dearest suites first, so that no worker is left with a long one at the end.
    cost = {"win": 0, "core": 1, "dos": 2, "posix": 3}
    edits.sort(key=lambda e: cost[layer_of(e)])
    ran = try_all(args, edits, lambda e: mark_of(e)[0])
    if ran is None:
        return 1
    outcomes, seconds, work = ran
    faults = report(outcomes, edits, seconds, args.every_suite)
    print(f"\nlogs: {work / 'logs'}")
    return 1 if faults else 0


def run_generated(args, mutants, reasons, reason_faults):
    chosen = list(mutants)
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {m.name for m in mutants}
        if unknown:
            print("no mutant named " + ", ".join(sorted(unknown)))
            return 1
        chosen = [m for m in chosen if m.name in wanted]
    if args.sample:
        chosen = random.Random(args.seed).sample(chosen, min(args.sample, len(chosen)))
    ran = try_all(args, chosen, lambda m: "listed" if m.name in reasons else "")
    if ran is None:
        return 1
    outcomes, seconds, work = ran
    if args.sample:
        print(f"\nA sample of {len(chosen)}, seed {args.seed}:")
    faults = generated_report(outcomes, len(mutants), seconds, reasons, work)
    print(f"\nlogs: {work / 'logs'}")
    return 1 if faults or reason_faults else 0


def try_all(args, edits, mark):
    """Each edit tried by the first worker free; None if a build or a suite
    is broken without an edit."""
    work = args.work.resolve()
    shutil.rmtree(work / "logs", ignore_errors=True)
    (work / "logs").mkdir(parents=True)
    names = source_files()
    builds, notes = available_builds()
    for note in notes:
        print(note)
    jobs = max(1, min(args.jobs, len(edits)))
    idle = queue.Queue()
    workers = [Worker(i, work, names) for i in range(jobs)]
    for worker in workers:
        idle.put(worker)
    started = time.monotonic()
    outcomes = []
    pool = concurrent.futures.ThreadPoolExecutor(jobs)
    try:
        plans_of = planner(workers[0], builds)
        if args.layer:
            edits = [e for e in edits if layer_of_plans(plans_of(e.file)) in args.layer]
        # The dearest suites first, so that no worker is left with a long one at the end.
        cost = {"win": 0, "core": 1, "dos": 2, "posix": 3}
        edits = sorted(edits, key=lambda e: cost[layer_of_plans(plans_of(e.file))])

        def attempt(edit):
            worker = idle.get()
            try:
                return worker.try_edit(edit, plans_of(edit.file), args.every_suite)
            finally:
                idle.put(worker)

        futures = [pool.submit(attempt, e) for e in edits]
        for future in concurrent.futures.as_completed(futures):
            o = future.result()
            outcomes.append(o)
            marked = f" ({mark(o.edit)})" if mark(o.edit) else ""
            print(f"[{len(outcomes):3}/{len(edits)}] {o.verdict:14} {o.edit.name}{marked}"
                  f"  {o.by}  {o.seconds:.0f} s", flush=True)
    except SuiteBroken as broken:
        print(f"stopped: {broken}")
        return None
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
        for worker in workers:
            worker.close()
    return outcomes, time.monotonic() - started, work


def planner(worker, builds):
    """Which builds an edit of each file concerns, and how, from one worker's
    configured builds."""
    for build in builds:
        worker.configure(build)
    reach = {build: Reach(worker.tree.resolve(), worker.build_dir(build)) for build in builds}
    known = {}

    def plans_of(file):
        if file not in known:
            known[file] = [plan for plan in (reach[b].plan(b, file) for b in builds) if plan]
        return known[file]
    return plans_of


if __name__ == "__main__":
    sys.exit(main())
