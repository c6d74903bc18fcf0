"""The builds a mutant goes through, and one worker's configured folders of them."""
import dataclasses
import json
import shutil

from sandbox import run


@dataclasses.dataclass(frozen=True)
class Build:
    name: str
    preset: str  # of CMakePresets.json
    layer: str  # of the program it makes, for the figures
    ctest_jobs: int
    env: tuple = ()
    wine: bool = False  # its suite runs under Wine, as root and then as nobody


# Cheapest suite first: a mutant is caught once any of them fails.  Which
# of them take in a file the builds' own compile commands say.
BUILDS = (
    Build("native", "default", "posix", 2),
    Build("musl", "musl", "posix", 2),
    Build("dos", "dos", "dos", 1),
    Build("windows", "windows-x86_64", "win", 4, (("WINEDEBUG", "-all"),), wine=True),
)
LAYERS = ("core", "posix", "win", "dos")
PROGRAMS = ("tarvek", "tarvek.exe", "tarvek.com")


def available_builds(repo):
    """The builds whose preset exists, and a word on each left out."""
    presets = {preset["name"] for preset in
               json.loads((repo / "CMakePresets.json").read_text()).get("configurePresets", [])}
    notes = [f"{b.name}: CMakePresets.json has no preset {b.preset}: its build is skipped"
             for b in BUILDS if b.preset not in presets]
    return [b for b in BUILDS if b.preset in presets], notes


class BuildFailed(Exception):
    pass


class Folders:
    """One worker's configured builds of its tree, their compile commands
    written: what they compile says which builds a mutant concerns."""

    def __init__(self, tree, root, env):
        self.tree = tree
        self.root = root
        self.env = env

    def folder(self, build):
        return self.root / build.name

    def forget(self):
        """A toolchain file or a preset counts only when a build is
        configured: then the builds start afresh."""
        shutil.rmtree(self.root, ignore_errors=True)

    def configure(self, build, log):
        folder = self.folder(build)
        commands = ["-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
        if not (folder / "CMakeCache.txt").exists():
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            step = ["cmake", "-S", self.tree, "-B", folder, "--preset", build.preset] + generator
        elif not (folder / "compile_commands.json").exists():
            step = ["cmake", folder]
        else:
            return
        if run(step + commands, self.tree, self.env, log).status != 0:
            raise BuildFailed(f"{build.name}: the configure step failed, see {log}")

    def compile(self, build, log, target=None):
        command = ["cmake", "--build", self.folder(build)] + (["--target", target] if target else [])
        return run(command, self.tree, self.env, log).status == 0

    def program(self, build):
        """The program's bytes, to tell a mutant that changes nothing."""
        for name in PROGRAMS:
            if (self.folder(build) / name).is_file():
                return (self.folder(build) / name).read_bytes()
        return None
