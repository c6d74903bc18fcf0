"""The memory a fix takes, one Linux program a row, as Markdown.

    python3 bench/memory.py LABEL=PROGRAM[,EMULATOR...] ...

Each program fixes a plot in a scratch folder (the current one).  A row
gives the image its program headers ask for (its loadable segments, in
pages of 4 KiB: code, data and the zeroed data, no stack), the peak
resident set of the process at its exit (VmHWM, read while ptrace holds it
there: getrusage, and so /usr/bin/time -f %M, also counts the pages the
parent had before the exec), and the smallest address-space limit
(setrlimit RLIMIT_AS, ulimit -v, in KiB, to 4 KiB) under which it still
fixes the plot, found by bisection, each run ended after 10 s.
PROGRAM,EMULATOR runs the program under that emulator (qemu-user-static):
the resident set is then the emulator's, the image alone the program's,
and the limit is not sought, since it would hold the emulator.
"""
import ctypes
import os
import re
import resource
import signal
import subprocess
import sys

QUATTRO = b"\x1b.(IN;AP;PU;SI"
FIXED = b"\x1b.(IN;PU;PU;PU"
PLOT = "memory.prn"
PAGE = 4096

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
PTRACE_TRACEME, PTRACE_CONT, PTRACE_SETOPTIONS = 0, 7, 0x4200
PTRACE_O_TRACEEXIT, PTRACE_EVENT_EXIT = 0x40, 6


def image_kib(program):
    """The pages the loadable segments cover, as objdump -p gives them."""
    headers = subprocess.run(["objdump", "-p", program], check=True, capture_output=True,
                             text=True).stdout
    pages = 0
    for vaddr, memsz in re.findall(r"LOAD off\s+\S+ vaddr (\S+).*\n\s+filesz \S+ memsz (\S+)",
                                   headers):
        start, end = int(vaddr, 16), int(vaddr, 16) + int(memsz, 16)
        pages += (end + PAGE - 1) // PAGE - start // PAGE
    return pages * PAGE // 1024


def new_plot():
    with open(PLOT, "wb") as plot:
        plot.write(QUATTRO + b";SP1;PA1000,1000;PD2000,2000;PU;\r\n")


def fixed(command):
    """Whether the plot was fixed; a command not given it (the floor,
    /bin/true, which fixes nothing) is held to its status alone."""
    if PLOT not in command:
        return True
    with open(PLOT, "rb") as plot:
        return plot.read(len(FIXED)) == FIXED


def child(command):
    """In the forked child: quiet, then the command."""
    null = os.open(os.devnull, os.O_RDWR)
    for descriptor in (1, 2):
        os.dup2(null, descriptor)
    os.execvp(command[0], command)


def fixes_under(command, limit_kib):
    new_plot()
    limit = limit_kib * 1024
    try:
        run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             timeout=10, preexec_fn=lambda: resource.setrlimit(
                                 resource.RLIMIT_AS, (limit, limit)))
    except subprocess.TimeoutExpired:
        return False
    return run.returncode == 0 and fixed(command)


def smallest_limit_kib(command):
    """The smallest limit, to 4 KiB, under which the command fixes the plot."""
    low, high = 0, 1 << 20
    while not fixes_under(command, high):
        low, high = high, high * 2
        if high > 1 << 24:
            return None
    while high - low > 4:
        middle = (low + high) // 2
        if fixes_under(command, middle):
            high = middle
        else:
            low = middle
    return high


def peak_resident_kib(command):
    """VmHWM of the process that the command's exec made, read at its exit."""
    new_plot()
    pid = os.fork()
    if pid == 0:
        try:
            libc.ptrace(PTRACE_TRACEME, 0, None, None)
            child(command)
        finally:
            os._exit(127)
    _, status = os.waitpid(pid, 0)  # stopped at the exec
    libc.ptrace(PTRACE_SETOPTIONS, pid, None, ctypes.c_void_p(PTRACE_O_TRACEEXIT))
    libc.ptrace(PTRACE_CONT, pid, None, None)
    peak = None
    while True:
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            break
        passed = None
        if status >> 16 == PTRACE_EVENT_EXIT:
            with open(f"/proc/{pid}/status") as lines:
                peak = int(re.search(r"^VmHWM:\s+(\d+) kB", lines.read(), re.M).group(1))
        elif os.WSTOPSIG(status) != signal.SIGTRAP:
            passed = ctypes.c_void_p(os.WSTOPSIG(status))
        libc.ptrace(PTRACE_CONT, pid, None, passed)
    if not fixed(command):
        sys.exit(f"memory: {' '.join(command)} did not fix the plot")
    return peak


def grouped(number):
    return "-" if number is None else f"{number:,}"


def main(rows):
    print("| Program | Image (KiB) | Peak resident (KiB) | Smallest `ulimit -v` (KiB) |")
    print("|---|---:|---:|---:|")
    for row in rows:
        label, _, how = row.partition("=")
        program, *emulator = how.split(",")
        command = emulator + [program] + ([] if program == "/bin/true" else [PLOT])
        # Under the emulator the limit would hold the emulator, and not
        # even steadily: it is not sought.
        limit = None if emulator else smallest_limit_kib(command)
        note = " (the emulator's)" if emulator else ""
        print(f"| {label} | {grouped(image_kib(program))} | {grouped(peak_resident_kib(command))}"
              f"{note} | {grouped(limit)} |")


if __name__ == "__main__":
    main(sys.argv[1:])
