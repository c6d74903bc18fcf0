"""Runs the console examples of a document as its reader types them, with
cram3 (Debian's python3-cram), and compares what they print with what the
document shows.  An example is a block of lines, each a command after
"$ " or the output of the commands above it, shown as the documents show
the program's messages: (bell) where the bell rings, (empty line) for a
line left empty.  A Markdown document's examples are its ```console
blocks; a manual's, its .EX blocks whose first line is a command.
Nothing else is read from the document.

  console_blocks.py [--installed] DOCUMENT PROGRAM [FILE...]

runs them in an empty folder that holds PROGRAM as build/tarvek, as a
build leaves it (with --installed, `tarvek` on the PATH too, as an
install leaves it), and each FILE (a path of the source, copied under its
own path), and fails when a block prints otherwise or none is found.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def blocks_of(text, roff):
    if not roff:
        return re.findall(r"^```console\n(.*?)^```$", text, re.M | re.S)
    found = re.findall(r"^\.EX\n(.*?)^\.EE$", text, re.M | re.S)
    return [unroff(block) for block in found if block.startswith("$ ")]


def unroff(block):
    for escaped, plain in ((r"\fI", ""), (r"\fP", ""), (r"\(aq", "'"), (r"\-", "-"), (r"\e", "\\")):
        block = block.replace(escaped, plain)
    return block


def expected(line):
    """A shown line of output as cram3 expects it."""
    if line == "(empty line)":
        return ""
    line = re.sub(r"^\(bell\) ?", "\a", line)
    line = re.sub(r" ?\(bell\)$", "\a", line)
    if "\a" in line:
        return line.replace("\a", r"\x07") + " (esc)"
    return line


def cram_text(blocks, program_dir, installed):
    text = f"  $ PATH={program_dir}:$PATH; export PATH\n" if installed else ""
    for block in blocks:
        for line in block.rstrip("\n").split("\n"):
            text += "  " + (line if line.startswith("$ ") else expected(line)) + "\n"
    return text


def main(*args):
    installed = args[:1] == ("--installed",)
    document, program, *files = args[1:] if installed else args
    with open(document, encoding="utf-8") as handle:
        text = handle.read()
    blocks = blocks_of(text, not document.endswith(".md"))
    if not blocks:
        print(f"{document}: no console example")
        return 1
    source = os.path.dirname(os.path.abspath(__file__)) + "/../.."
    with tempfile.TemporaryDirectory() as work:
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        shutil.copy(program, os.path.join(bin_dir, "tarvek"))
        test = os.path.join(work, "examples.t")
        with open(test, "w", encoding="utf-8") as handle:
            setup = f"  $ mkdir build && cp {bin_dir}/tarvek build/tarvek\n"
            for name in files:
                setup += f"  $ mkdir -p ./{os.path.dirname(name) or '.'} && cp {source}/{name} ./{name}\n"
            handle.write(setup + cram_text(blocks, bin_dir, installed))
        ran = subprocess.run(["cram3", "--shell=/bin/sh", test], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if ran.returncode != 0:
            print(f"{document}: its examples print otherwise than it shows:\n{ran.stdout}")
            return 1
    print(f"{document}: {len(blocks)} example(s) print what it shows")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
