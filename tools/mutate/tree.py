"""A worker's copy of the checkout: the tree every mutant is applied to,
never the checkout itself."""
import shutil
import subprocess


def source_files(repo):
    """The checkout as it is, uncommitted changes too."""
    if (repo / ".git").exists():
        listed = subprocess.run(
            ["git", "-C", str(repo), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, stdout=subprocess.PIPE).stdout.decode().split("\0")
        return sorted(name for name in listed if name and (repo / name).is_file())
    return sorted(str(path.relative_to(repo)) for path in repo.rglob("*")
                  if path.is_file() and not path.relative_to(repo).parts[0].startswith(("build", "dist", "out")))


def sync_tree(repo, tree, names):
    """Copies what differs, so that unchanged files keep their times and stay
    built, and removes what the checkout no longer has.  Returns the names copied."""
    wanted = set(names)
    changed = []
    for name in names:
        source, copy = repo / name, tree / name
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


def configures_anew(changed):
    """Whether a changed file counts only when a build is configured."""
    return any(name.startswith("cmake/") or name == "CMakePresets.json" for name in changed)
