"""Each mutant tried on its own by the first worker free.

A worker applies the mutant to its copy of the tree, builds the programs
of the builds that concern its file, and drops it if one does not build
or if every program is byte for byte what it was; then it runs each
build's suite, cheapest build first, until one fails, and puts the file
back.  A failing test is run once more before it counts, a suite that
fails with no test failed is run again and never counts, and a suite
that takes far longer than without the mutant counts as failed: the
mutant made the program hang.
"""
import concurrent.futures
import dataclasses
import queue
import threading
import time

import ctest
from builds import BuildFailed, Folders
from plan import Plan, read_reach
from sandbox import Sandbox
from suites import Suites
from tree import configures_anew, sync_tree


class SuiteBroken(Exception):
    pass


@dataclasses.dataclass
class Outcome:
    mutant: object
    verdict: str  # killed, survived, does-not-build, same-programs, suite-errors
    layer: str
    by: str = ""  # the build whose suite caught it, and how
    seconds: float = 0.0
    suites: dict = dataclasses.field(default_factory=dict)  # build name -> whether its suite failed


class Worker:
    """One copy of the tree with its builds, sandbox and suites: tries one
    mutant at a time, and judges it."""

    def __init__(self, index, repo, work, names):
        self.repo = repo
        root = work / f"worker-{index}"
        self.tree = root / "tree"
        self.tree.mkdir(parents=True, exist_ok=True)
        self.log_dir = work / "logs"
        self.setup_log = root / "setup.log"
        self.sandbox = Sandbox(root, work / "wine-templates", index)
        self.folders = Folders(self.tree, root / "builds", self.sandbox.env)
        if configures_anew(sync_tree(repo, self.tree, names)):
            self.folders.forget()
        self.suites = Suites(self.folders, self.sandbox, self.tree)
        self.baseline = {}  # (build name, selection) -> seconds its suite took without a mutant
        self.programs = {}  # build name -> its program's bytes without a mutant

    def close(self):
        self.sandbox.close()

    def build(self, build, log):
        """The build configured and built, as it is without a mutant."""
        if build.wine:
            self.sandbox.make_wine_prefix(log)
        self.folders.configure(build, log)
        if not self.folders.compile(build, log):
            raise BuildFailed(f"{build.name}: the tree does not build without a mutant, see {log}")
        self.programs.setdefault(build.name, self.folders.program(build))
        self.suites.learn_tests(build)

    def prepare(self, step):
        """Builds once, and runs the suite without a mutant: it must pass."""
        key = (step.build.name, step.selection)
        if key in self.baseline:
            return
        self.build(step.build, self.setup_log)
        for _ in range(2):
            ran = self.suites.run(step, self.setup_log, timeout=900)
            if ran.status == 0:
                self.baseline[key] = ran.seconds
                self.suites.learn_costs(step.build)
                return
        raise SuiteBroken(f"{step.build.name}: the suite fails without a mutant, see {self.setup_log}")

    def try_mutant(self, mutant, steps, layer, every_suite):
        started = time.monotonic()
        log = self.log_dir / f"{mutant.name.replace(':', '/')}.log"
        log.parent.mkdir(parents=True, exist_ok=True)
        path = self.tree / mutant.file
        pristine = (self.repo / mutant.file).read_text()
        log.write_text(f"{mutant.file}:{mutant.line}: {mutant.operator} {mutant.point}\n")
        outcome = lambda verdict, by="", suites=None: Outcome(
            mutant, verdict, layer, by, time.monotonic() - started, suites or {})
        caught, suites = [], {}
        try:
            for step in steps:
                self.prepare(step)
            path.write_text(mutant.apply(pristine))
            same = True
            for step in steps:
                target = "tarvek" if step.program else None
                if not self.folders.compile(step.build, log, target):
                    return outcome("does-not-build", step.build.name)
                same = same and (not step.program or
                                 self.folders.program(step.build) == self.programs[step.build.name])
            if same:
                return outcome("same-programs")
            for step in steps:
                if not self.folders.compile(step.build, log):
                    return outcome("does-not-build", step.build.name)
                verdict = self.judge(step, log)
                if verdict is None:
                    return outcome("suite-errors", step.build.name)
                suites[step.build.name] = bool(verdict)
                if verdict:
                    caught.append(f"{step.build.name}: {verdict}")
                    if not every_suite:
                        break
        finally:
            path.write_text(pristine)
        return outcome("killed" if caught else "survived", "; ".join(caught), suites)

    def judge(self, step, log):
        """How the suite caught the mutant, "" if it passed, or None if it
        kept failing without a test that failed."""
        # A suite that takes far longer than it did without the mutant is
        # waiting for a program that never ends.
        timeout = 20 + 5 * self.baseline[(step.build.name, step.selection)]
        # ctest can fail with no test failed ("Errors while running CTest",
        # seen once under load on a mutant that changes nothing): that proves
        # nothing against the mutant, and it runs again.
        for _ in range(3):
            ran = self.suites.run(step, log, timeout, first_failure=True)
            if ran.status is None:
                return "the suite hangs"
            if ran.status == 0:
                return ""
            if ctest.failed_tests(ran.output):
                break
        else:
            return None
        # Once more, the tests that failed alone: a test that fails once
        # under load is no proof against the mutant.
        again = self.suites.run(step, log, timeout, only=ctest.failed_tests(ran.output))
        if again.status is None:
            return "the suite hangs"
        if again.status != 0 and ctest.failed_tests(again.output):
            return ctest.shown(ctest.failed_tests(again.output))
        ran = self.suites.run(step, log, timeout, first_failure=True)
        if ran.status is None:
            return "the suite hangs"
        failed = ctest.failed_tests(ran.output)
        return ctest.shown(failed) if ran.status != 0 and failed else ""

def make_plan(worker, builds):
    """Which builds a mutant of each file concerns, and how, from one
    worker's builds."""
    reaches = []
    for build in builds:
        worker.build(build, worker.setup_log)
        folder = worker.folders.folder(build)
        reaches.append(read_reach(build, folder, worker.suites.tests[build.name], worker.tree))
    return Plan(reaches)


# The dearest suites first, so that no worker is left with a long one at the end.
COST_OF_LAYER = {"win": 0, "core": 1, "dos": 2, "posix": 3}


def try_all(repo, work, names, builds, mutants, jobs, every_suite, layers=None, progress=print):
    """Each mutant tried by the first worker free: the outcomes and the
    seconds they took."""
    jobs = max(1, min(jobs, len(mutants)))
    workers = [Worker(i, repo, work, names) for i in range(jobs)]
    idle = queue.Queue()
    for worker in workers:
        idle.put(worker)
    started = time.monotonic()
    outcomes = []
    broken = threading.Event()
    pool = concurrent.futures.ThreadPoolExecutor(jobs)
    try:
        plan = make_plan(workers[0], builds)
        if layers:
            mutants = [m for m in mutants if plan.layer(m.file) in layers]
        mutants = sorted(mutants, key=lambda m: COST_OF_LAYER[plan.layer(m.file)])

        def attempt(mutant):
            if broken.is_set():
                return None  # a worker's suite is broken: no mutant more
            worker = idle.get()
            try:
                return worker.try_mutant(mutant, plan.steps(mutant.file), plan.layer(mutant.file),
                                         every_suite)
            except (SuiteBroken, BuildFailed):
                broken.set()
                raise
            finally:
                idle.put(worker)

        futures = [pool.submit(attempt, m) for m in mutants]
        for future in concurrent.futures.as_completed(futures):
            outcomes.append(future.result())
            progress(outcomes[-1], len(outcomes), len(mutants))
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
        for worker in workers:
            worker.close()
    return outcomes, time.monotonic() - started
