"""One report of a run, whatever its mutants: the figures by layer, by
file and by operator, the survivors without a reason, what else is wrong,
and what is out of reach."""
from builds import BUILDS, LAYERS
from reasons import entry_of, mutant_line

COLUMNS = ("tried", "not built", "same programs", "live", "killed", "equivalent",
           "out of reach", "survived", "errors")


def counts(outcomes, given):
    """Each column's figure for some outcomes."""
    verdicts = [o.verdict for o in outcomes]
    survived = [o for o in outcomes if o.verdict == "survived"]
    marks = [given[o.mutant.name].mark if o.mutant.name in given else "" for o in survived]
    not_built, same = verdicts.count("does-not-build"), verdicts.count("same-programs")
    return {"tried": len(outcomes), "not built": not_built, "same programs": same,
            "live": len(outcomes) - not_built - same, "killed": verdicts.count("killed"),
            "equivalent": marks.count("equivalent"), "out of reach": marks.count("out of reach"),
            "survived": marks.count(""), "errors": verdicts.count("suite-errors")}


def figures(title, groups, given, extra=None):
    """A table of counts, a row a group (name, outcomes), with a row of all."""
    columns = COLUMNS + ((extra[0],) if extra else ())
    rows = []
    for name, chosen in groups:
        if chosen:
            row = counts(chosen, given)
            if extra:
                row[extra[0]] = extra[1](name, chosen)
            rows.append([name] + [row[c] for c in columns])
    width = max([len(title)] + [len(str(r[0])) for r in rows])
    lines = [f"{title:{width}}  " + "  ".join(columns)]
    for row in rows:
        lines.append(f"{row[0]:{width}}  " + "  ".join(
            f"{value:{len(column)}.0f}" if isinstance(value, float) else f"{value:{len(column)}}"
            for value, column in zip(row[1:], columns)))
    return "\n".join(lines)


def grouped(outcomes, key):
    names = sorted({key(o) for o in outcomes})
    return [(name, [o for o in outcomes if key(o) == name]) for name in names]


def listing(title, outcomes, given):
    lines = [f"\n{title}:"]
    for o in sorted(outcomes, key=lambda o: (o.mutant.file, o.mutant.line, o.mutant.name)):
        m = o.mutant
        lines.append(f"  {m.name} {m.file}:{m.line}{'  ' + o.by if o.by else ''}")
        lines.append(f"    {mutant_line(m)}")
        if m.name in given:
            lines.append(f"    ({given[m.name].why})")
    return lines


def report(outcomes, given, seconds, total, every_suite=False):
    """The report's lines, whether the run found a fault, and the survivors
    without a reason as entries of reasons.txt, to be given their marks."""
    by_layer = [(layer, [o for o in outcomes if o.layer == layer]) for layer in LAYERS]
    spent = lambda name, chosen: seconds if name == "all" else sum(o.seconds for o in chosen)
    lines = [figures("layer", by_layer + [("all", outcomes)], given, ("seconds", spent)),
             f"({len(outcomes)} of {total} mutants in {seconds:.0f} s; the seconds of a layer "
             "are its workers', those of all the run's)", "",
             figures("file", grouped(outcomes, lambda o: o.mutant.file), given), "",
             figures("operator", grouped(outcomes, lambda o: o.mutant.operator), given)]
    if every_suite:
        lines += ["", "suite     run  failed  (mutants that change behaviour)"]
        for build in BUILDS:
            ran = [o for o in outcomes if build.name in o.suites and o.mutant.name not in given]
            if ran:
                lines.append(f"{build.name:8} {len(ran):4}  {sum(o.suites[build.name] for o in ran):6}")

    survivors = [o for o in outcomes if o.verdict == "survived" and o.mutant.name not in given]
    faults = (
        ("Survived: no suite failed on these mutants, and reasons.txt gives no reason", survivors),
        ("Given a reason in reasons.txt, but a suite failed: the reason is wrong",
         [o for o in outcomes if o.verdict == "killed" and o.mutant.name in given]),
        ("Do not build: the table's slip is none a developer would ship",
         [o for o in outcomes if o.verdict == "does-not-build" and o.mutant.from_table]),
        ("The suite failed without a failing test, three times",
         [o for o in outcomes if o.verdict == "suite-errors"]))
    for title, chosen in faults:
        if chosen:
            lines += listing(title, chosen, given)
    out_of_reach = [o for o in outcomes if o.verdict == "survived" and o.mutant.name in given
                    and given[o.mutant.name].mark == "out of reach"]
    if out_of_reach:
        lines += listing("Out of reach: these change behaviour only where no suite here can go",
                         out_of_reach, given)
    entries = [entry_of("equivalent", "?", [o.mutant]) for o in survivors]
    return lines, any(chosen for _, chosen in faults), entries
