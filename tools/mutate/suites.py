"""One worker's runs of its builds' suites: ctest on a step's tests, the
cheapest first, in the worker's sandbox, and under Wine the tests that
skip as root run again as nobody."""
import os
import shutil

import ctest
from sandbox import Ran, run


class Suites:
    def __init__(self, folders, sandbox, tree):
        self.folders = folders
        self.sandbox = sandbox
        self.tree = tree
        self.tests = {}  # build name -> the tests it registers
        self.costs = {}  # build name -> ctest.Costs

    def env_of(self, build):
        return dict(self.sandbox.env, **dict(build.env))

    def learn_tests(self, build):
        """The tests a built folder registers: listing them runs GoogleTest's
        discovery, under Wine too."""
        if build.name in self.tests:
            return
        folder = self.folders.folder(build)
        self.tests[build.name] = ctest.registered_tests(folder, self.env_of(build))
        self.costs[build.name] = ctest.Costs(folder)
        if build.wine:
            self.sandbox.end_wine()

    def learn_costs(self, build):
        """Takes in what each test took in a run without a mutant."""
        self.costs[build.name].learn()

    def run(self, step, log, timeout, only=None, first_failure=False):
        """ctest on the step's tests, or on those named only."""
        build = step.build
        chosen = step.selection
        if only:
            numbers = {test.name: test.number for test in self.tests[build.name]}
            chosen = ctest.selection(sorted(numbers[name] for name in only if name in numbers))
        command = ["ctest", "--test-dir", self.folders.folder(build), "--output-on-failure",
                   "--no-tests=error", "-j", str(build.ctest_jobs)] + list(chosen)
        if first_failure:
            self.costs[build.name].cheapest_first()
            command.append("--stop-on-failure")
        ran = run(command, self.tree, self.env_of(build), log, timeout=timeout, limit=True)
        if build.wine:
            self.sandbox.end_wine()
        self.sandbox.empty_tmp()
        skipped = ctest.skipped_tests(ran.output) if ran.status == 0 and build.wine else []
        if skipped and os.geteuid() == 0 and shutil.which("setpriv"):
            again = self.as_nobody(build, skipped, log, timeout)
            if again.status != 0:
                listing = "".join(f"  0 - {name} (Failed)\n" for name in skipped)
                return Ran(again.status, again.output + "\nThe following tests FAILED:\n" + listing,
                           ran.seconds + again.seconds)
        return ran

    def as_nobody(self, build, names, log, timeout):
        """Runs again as nobody what Wine skipped under root, as CI does: Wine
        run as root opens a read-only file for writing."""
        folder = self.folders.folder(build)
        programs = [folder / "tarvek.exe", folder / "tarvek_tests.exe"]
        only = ":".join(ctest.plain_names(names))
        command = ["wine", self.sandbox.nobody / "tarvek_tests.exe", f"--gtest_filter={only}"]
        ran = self.sandbox.as_nobody(programs, command, log, timeout)
        if "[  SKIPPED ]" in ran.output and ran.status == 0:
            return Ran(1, ran.output + "\n(skipped as nobody too)\n", ran.seconds)
        return ran


