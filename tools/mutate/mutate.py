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

Each worker keeps its copy of the tree and its configured builds under
build-mutate/ (--work), so that a second run rebuilds only what an edit
touches.  The exit status is 0 when every edit that changes behaviour was
caught and the table matches the source, 1 otherwise.
"""
import argparse
import concurrent.futures
import dataclasses
import os
import queue
import re
import resource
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

REPO = Path(__file__).resolve().parents[2]


@dataclasses.dataclass(frozen=True)
class Build:
    preset: str  # of CMakePresets.json, configured in a folder of the worker's
    ctest_jobs: int
    env: tuple = ()


BUILDS = {
    "native": Build("default", 2),
    "windows": Build("windows-x86_64", 4, (("WINEDEBUG", "-all"),)),
    "dos": Build("dos", 1),
}

# The builds that compile each layer, cheapest suite first: a core edit is
# caught once any of them fails.
BUILDS_OF_LAYER = {
    "core": ("native", "dos", "windows"),
    "posix": ("native",),
    "win": ("windows",),
    "dos": ("dos",),
}

# The core's own unit tests and the changelog check do not run the program:
# they cannot see an edit of a system's layer.
NOT_THE_PROGRAM = r"^(Cases/)?Core\.|^changelogs_in_step$"


def tests_excluded(layer):
    return None if layer == "core" else NOT_THE_PROGRAM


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
    edit: Edit
    verdict: str  # killed, survived, does-not-build
    by: str = ""  # the build whose suite caught it, and how
    seconds: float = 0.0
    suites: dict = dataclasses.field(default_factory=dict)  # build -> whether its suite failed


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
        self.baseline = {}  # build -> seconds its suite took without an edit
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

    def compile(self, build, log):
        return run(["cmake", "--build", self.build_dir(build)], self.tree, self.env, log)

    def suite(self, build, layer, log, timeout, only=None):
        settings = BUILDS[build]
        command = ["ctest", "--test-dir", self.build_dir(build), "--output-on-failure",
                   "--no-tests=error", "-j", str(settings.ctest_jobs)]
        if only:
            command += ["-R", "^(" + "|".join(re.escape(name) for name in only) + ")$"]
        elif tests_excluded(layer):
            command += ["-E", tests_excluded(layer)]
        env = dict(self.env, **dict(settings.env))
        ran = run(command, self.tree, env, log, timeout=timeout, limit=True)
        if ran.status is None and build == "windows":
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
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
        if "[  SKIPPED ]" in ran.output and ran.status == 0:
            return Ran(1, ran.output + "\n(skipped as nobody too)\n", ran.seconds)
        return ran

    def prepare(self, build, layer):
        """Configures and builds once, and runs the suite without an edit: it must pass."""
        key = (build, tests_excluded(layer))
        if key in self.baseline:
            return
        log = self.lock_free_log
        if build == "windows":
            self.wine_prefix(self.root / "wine", self.work / "wine-template", log)
        if not (self.build_dir(build) / "CMakeCache.txt").exists():
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            if run(["cmake", "-S", self.tree, "-B", self.build_dir(build), "--preset",
                    BUILDS[build].preset] + generator, self.tree, self.env, log).status != 0:
                raise SuiteBroken(f"{build}: the configure step failed, see {log}")
        if self.compile(build, log).status != 0:
            raise SuiteBroken(f"{build}: the tree does not build without an edit, see {log}")
        for attempt in range(2):
            ran = self.suite(build, layer, log, timeout=900)
            if ran.status == 0:
                self.baseline[key] = ran.seconds
                return
        raise SuiteBroken(f"{build}: the suite fails without an edit, see {log}")

    def try_edit(self, edit, every_suite):
        started = time.monotonic()
        layer = layer_of(edit)
        log = self.log_dir / f"{edit.name}.log"
        log.parent.mkdir(parents=True, exist_ok=True)
        log.write_text(f"{edit.file}: {edit.kind}\n- {edit.find}\n+ {edit.replace}\n")
        path = self.tree / edit.file
        pristine = (REPO / edit.file).read_text()
        caught = []
        suites = {}
        try:
            for build in BUILDS_OF_LAYER[layer]:
                self.prepare(build, layer)
            path.write_text(pristine.replace(edit.find, edit.replace, 1))
            for build in BUILDS_OF_LAYER[layer]:
                if self.compile(build, log).status != 0:
                    return Outcome(edit, "does-not-build", build, time.monotonic() - started)
                verdict = self.judge(build, layer, log)
                suites[build] = bool(verdict)
                if verdict:
                    caught.append(f"{build}: {verdict}")
                    if not every_suite:
                        break
        finally:
            path.write_text(pristine)
        verdict = "killed" if caught else "survived"
        return Outcome(edit, verdict, "; ".join(caught), time.monotonic() - started, suites)

    def judge(self, build, layer, log):
        """How the suite caught the edit, or "" if it passed."""
        # A suite that takes far longer than it did without the edit is
        # waiting for a program that never ends.
        timeout = 20 + 5 * self.baseline[(build, tests_excluded(layer))]
        ran = self.suite(build, layer, log, timeout)
        if ran.status is None:
            return "the suite hangs"
        if ran.status == 0:
            return ""
        failed = failed_tests(ran.output)
        if not failed:
            return "ctest failed: " + (ran.output.strip().splitlines() or ["?"])[-1]
        # Once more, those tests alone: a test that fails once under load is
        # no proof against the edit.
        again = self.suite(build, layer, log, timeout, only=failed)
        if again.status is None:
            return "the suite hangs"
        if again.status != 0:
            return shown(failed_tests(again.output) or failed)
        ran = self.suite(build, layer, log, timeout)
        if ran.status is None:
            return "the suite hangs"
        return shown(failed_tests(ran.output)) if ran.status != 0 else ""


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--layer", choices=sorted(BUILDS_OF_LAYER), action="append",
                        help="only this layer's edits (may be given again)")
    parser.add_argument("--only", help="only these edits, by name, separated by commas")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2,
                        help="edits tried at once (default: the number of cores)")
    parser.add_argument("--every-suite", action="store_true",
                        help="run every suite a core edit concerns, not only up to the first that fails")
    parser.add_argument("--work", type=Path, default=REPO / "build-mutate",
                        help="the workers' trees and builds, and the logs (default: build-mutate)")
    parser.add_argument("--list", action="store_true", help="print the table and stop")
    args = parser.parse_args()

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
        return 0

    # The dearest suites first, so that no worker is left with a long one at the end.
    cost = {"win": 0, "core": 1, "dos": 2, "posix": 3}
    edits.sort(key=lambda e: cost[layer_of(e)])
    work = args.work.resolve()
    shutil.rmtree(work / "logs", ignore_errors=True)
    (work / "logs").mkdir(parents=True)
    names = source_files()
    jobs = max(1, min(args.jobs, len(edits)))
    idle = queue.Queue()
    workers = [Worker(i, work, names) for i in range(jobs)]
    for worker in workers:
        idle.put(worker)

    def attempt(edit):
        worker = idle.get()
        try:
            return worker.try_edit(edit, args.every_suite)
        finally:
            idle.put(worker)

    started = time.monotonic()
    outcomes = []
    pool = concurrent.futures.ThreadPoolExecutor(jobs)
    try:
        futures = [pool.submit(attempt, e) for e in edits]
        for future in concurrent.futures.as_completed(futures):
            o = future.result()
            outcomes.append(o)
            mark = f" ({mark_of(o.edit)[0]})" if mark_of(o.edit)[0] else ""
            print(f"[{len(outcomes):3}/{len(edits)}] {o.verdict:14} {o.edit.name}{mark}"
                  f"  {o.by}  {o.seconds:.0f} s", flush=True)
    except SuiteBroken as broken:
        print(f"stopped: {broken}")
        return 1
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
        for worker in workers:
            worker.close()
    faults = report(outcomes, edits, time.monotonic() - started, args.every_suite)
    print(f"\nlogs: {work / 'logs'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
