#!/usr/bin/env python3
"""Tries mutants of the program's sources one at a time and says which the suites missed.

A mutant is one slip a developer could make in src/: applied to a copy of
the source tree, never to the checkout, the builds that take in the file
are rebuilt and the program tests that cover it run.  A mutant that no
suite notices is a program that would ship broken with every test
passing: it survives, and is printed.  A survivor that cannot change
what the program does (equivalent), or changes it only where no suite
here can go (out of reach), is kept in reasons.txt with its reason; if
a suite fails on one, the reason is wrong.  The table and the reasons name
a mutant by its point (places.py), never by a line or a text that moves.

    tools/mutate/mutate.py                   the table's slips (table.py), one worker per core
    tools/mutate/mutate.py --layer dos       the slips of one layer
    tools/mutate/mutate.py --only NAME,...   some slips by name
    tools/mutate/mutate.py --list            the table, nothing run
    tools/mutate/mutate.py --sample 150      150 mutants of the operators (operators.py)
    tools/mutate/mutate.py --generated       every mutant of the operators

A generated mutant that does not build is dropped, and so is any mutant
whose programs are byte for byte those without it.  Each worker keeps
its copy of the tree and its configured builds under build-mutate/
(--work), so that a second run rebuilds only what a mutant touches.  The
exit status is 0 when every mutant that changes behaviour was caught,
every survivor has its reason, and every slip of the table and every
reason finds its place in today's source; 1 otherwise.
"""
import argparse
import os
import random
import shutil
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the tool
sys.path.insert(0, str(Path(__file__).resolve().parent))
from builds import LAYERS, BuildFailed, available_builds  # noqa: E402
from operators import mutants_of  # noqa: E402
from reasons import read_reasons, reasons_of  # noqa: E402
from report import report  # noqa: E402
from runner import SuiteBroken, try_all  # noqa: E402
from table import table_mutants  # noqa: E402
from tree import source_files  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
REASONS = Path(__file__).resolve().parent / "reasons.txt"


def options(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--layer", choices=LAYERS, action="append",
                        help="only this layer's mutants (may be given again)")
    parser.add_argument("--only", help="only these mutants by name, separated by commas: the "
                        "table's, or with --generated the operators' (FILE:LINE:OPERATOR:N)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2,
                        help="mutants tried at once (default: the number of cores)")
    parser.add_argument("--every-suite", action="store_true",
                        help="run every suite a mutant concerns, not only up to the first that fails")
    parser.add_argument("--work", type=Path, default=REPO / "build-mutate",
                        help="the workers' trees and builds, and the logs (default: build-mutate)")
    parser.add_argument("--list", action="store_true", help="print the mutants and stop")
    parser.add_argument("--generated", action="store_true",
                        help="every mutant of the operators, not the table's slips")
    parser.add_argument("--sample", type=int, metavar="N",
                        help="N mutants of the operators, chosen at random")
    parser.add_argument("--seed", type=int, default=1, help="of the sample's choice (default: 1)")
    args = parser.parse_args(argv)
    if args.list and args.layer:
        parser.error("--layer takes the builds' compile commands: it chooses on a run, not with --list")
    return parser, args


def reader(repo):
    texts = {}
    return lambda file: texts.setdefault(file, (repo / file).read_text())


def generated_mutants(repo, read):
    """Every mutant of the operators over src/, as the files are now."""
    found = []
    for path in sorted(list(repo.glob("src/*.h")) + list(repo.glob("src/*.def")) + list(repo.glob("src/*.cpp"))):
        file = str(path.relative_to(repo))
        found += mutants_of(file, read(file))
    return found


def chosen(parser, args, pool):
    mutants = list(pool)
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {m.name for m in pool}
        if unknown:
            parser.error("no mutant named " + ", ".join(sorted(unknown)))
        mutants = [m for m in mutants if m.name in wanted]
    if args.sample:
        mutants = random.Random(args.seed).sample(mutants, min(args.sample, len(mutants)))
    return mutants


def print_list(mutants, given, table_size, generated_size):
    for m in mutants:
        mark = f"  [{given[m.name].mark}: {given[m.name].why}]" if m.name in given else ""
        print(f"{m.name:40} {m.operator:20} {m.file}:{m.line}  {m.point}{mark}")
    print(f"\nThe table: {table_size} slips; the operators: {generated_size} mutants; "
          f"reasons.txt gives {len(given)} of them a reason")


def progress(outcome, done, total):
    m = outcome.mutant
    print(f"[{done:3}/{total}] {outcome.verdict:14} {m.name}  {outcome.by}  {outcome.seconds:.0f} s",
          flush=True)


def main(argv=None):
    parser, args = options(argv)
    read = reader(REPO)
    table, table_faults = table_mutants(read)
    generated = generated_mutants(REPO, read)
    reasons, faults = read_reasons(REASONS.read_text(), REASONS.name)
    given, unmatched = reasons_of(table + generated, reasons, REASONS.name)
    faults = table_faults + faults + unmatched
    if faults:
        print("The table and reasons.txt do not find their places in the source:\n  "
              + "\n  ".join(faults))
    mutants = chosen(parser, args, generated if args.generated or args.sample else table)
    if args.list:
        print_list(mutants, given, len(table), len(generated))
        return 1 if faults else 0
    if table_faults:
        return 1

    work = args.work.resolve()
    builds, notes = available_builds(REPO)
    for note in notes:
        print(note)
    logs = work / "logs"
    shutil.rmtree(logs, ignore_errors=True)
    logs.mkdir(parents=True)
    try:
        outcomes, seconds = try_all(REPO, work, source_files(REPO), builds, mutants, args.jobs,
                                    args.every_suite, args.layer, progress)
    except (SuiteBroken, BuildFailed, OSError) as broken:
        print(f"stopped: {broken}")
        return 1
    if args.sample:
        print(f"\nA sample of {len(mutants)}, seed {args.seed}:")
    lines, found, entries = report(outcomes, given, seconds,
                                   len(generated) if args.generated or args.sample else len(table),
                                   args.every_suite)
    print("\n" + "\n".join(lines))
    if entries:
        (logs / "survivors.txt").write_text("\n".join(entries))
        print(f"\nAs entries of reasons.txt, each to be given its mark and reason: {logs / 'survivors.txt'}")
    print(f"\nlogs: {logs}")
    return 1 if found or faults else 0


if __name__ == "__main__":
    sys.exit(main())
