"""Where a worker's suites run, and the ending of whatever they leave.

Every command runs in a session of its own, held to a heap and a file
size, and the whole session is ended afterwards however its processes
detached.  A suite stopped for hanging, or at its first failure, leaves
behind what its runners and fixtures would have undone: the mounts of
the hostile file systems and their loop devices in its scratch folder,
and the Wine servers of the worker's prefixes.  The prefixes themselves,
for root and for the unprivileged user nobody, are made by
.ci/wine-home, as CI's are.
"""
import dataclasses
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from pathlib import Path

NOBODY = 65534
WINE_HOME = Path(__file__).resolve().parents[2] / ".ci" / "wine-home"

# What a suite may take, so that a mutant that writes without end cannot
# exhaust the machine: heap and file size (a test makes a sparse 5 GiB plot).
LIMITS = (
    (resource.RLIMIT_DATA, 2 << 30),
    (resource.RLIMIT_FSIZE, 6 << 30),
)


def limited():
    for which, value in LIMITS:
        resource.setrlimit(which, (value, value))


@dataclasses.dataclass
class Ran:
    status: int  # None when it ran out of time
    output: str
    seconds: float


def processes():
    """Each process of the machine's, with the /proc folder it has."""
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            yield int(entry.name), entry


def kill(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def session_members(session):
    members = []
    for pid, entry in processes():
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session:
            members.append(pid)
    return members


def end_session(session):
    """Ends every process a command started, however it detached its group."""
    for _ in range(20):
        members = session_members(session)
        if not members:
            return
        kill(members)
        time.sleep(0.05)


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
        end_session(process.pid)
        process.wait()
        reader.join()
        text = collected[0].decode(errors="replace") if collected else ""
        out.write(text)
        if status is None:
            out.write(f"\n(stopped after {timeout:.0f} s)\n")
    return Ran(status, text, time.monotonic() - started)


class Sandbox:
    """One worker's scratch folder, its homes with their Wine prefixes, and
    the undoing of what its suites leave behind."""

    def __init__(self, root, templates, index):
        self.home = root / "home"  # root's, its prefix home/wine
        self.nobody = root / "nobody"  # the unprivileged user's, its prefix nobody/wine
        self.templates = templates  # the homes whose prefixes every worker's copy
        self.home.mkdir(parents=True, exist_ok=True)
        # The tests' scratch folders: reachable by the unprivileged user that
        # some of them run the program as, and emptied after every mutant.
        self.tmp = Path(tempfile.mkdtemp(prefix=f"tarvek-mutate-{index}-"))
        self.tmp.chmod(0o755)
        self.env = dict(os.environ, HOME=str(self.home), TMPDIR=str(self.tmp),
                        WINEPREFIX=str(self.home / "wine"), WINEDEBUG="-all",
                        CMAKE_BUILD_PARALLEL_LEVEL="2")
        self.env.pop("MAKEFLAGS", None)

    def wine_home(self, home, template, nobody=False):
        return [WINE_HOME] + (["--nobody"] if nobody else []) + ["--from", self.templates / template, home]

    def make_wine_prefix(self, log):
        """Root's prefix, a copy of one made once for every worker, its DLLs shared."""
        if run(self.wine_home(self.home, "root") + ["true"], self.home, self.env, log).status != 0:
            raise OSError(f"no Wine prefix could be made, see {log}")

    def as_nobody(self, programs, command, log, timeout):
        """command, run as nobody in a home of nobody's with the programs in it."""
        self.nobody.mkdir(exist_ok=True)
        for program in programs:
            shutil.copy(program, self.nobody / program.name)
            os.chown(self.nobody / program.name, NOBODY, NOBODY)
        ran = run(self.wine_home(self.nobody, "nobody", nobody=True) + command,
                  self.nobody, self.env, log, timeout=timeout, limit=True)
        self.end_wine()
        return ran

    def end_wine(self):
        """Ends every Wine process of this worker's prefixes.  A suite stopped
        at its first failure never runs its fixture's cleanup, which ends the
        server it made persistent; left, one server and its services stay
        behind for every mutant a Windows suite caught, and the machine fills."""
        prefixes = {f"WINEPREFIX={home / 'wine'}".encode() for home in (self.home, self.nobody)}
        left = []
        for pid, entry in processes():
            try:
                environment = (entry / "environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if prefixes.intersection(environment):
                left.append(pid)
        kill(left)

    def empty_tmp(self):
        """Undoes the mounts and loop devices a stopped suite left in the scratch
        folder, and empties it."""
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

    def close(self):
        quiet = {"env": self.env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        if (self.home / "wine").exists():
            subprocess.run(["wineserver", "-k"], **quiet)
        if (self.nobody / "wine").exists():
            subprocess.run([WINE_HOME, "--nobody", self.nobody, "wineserver", "-k"], **quiet)
        self.end_wine()
        self.empty_tmp()
        shutil.rmtree(self.tmp, ignore_errors=True)
