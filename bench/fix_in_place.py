"""What a careful Python user might write instead of tarvek: check the header,
then overwrite just its 14 bytes, leaving the rest of the plot untouched."""
import sys

QUATTRO = b"\x1b.(IN;AP;PU;SI"
FIXED = b"\x1b.(IN;PU;PU;PU"

# Unbuffered: one read of the header and one write of the new one, no
# buffer filled with the plot behind them.
with open(sys.argv[1], "r+b", buffering=0) as plot:
    if plot.read(len(QUATTRO)) != QUATTRO:
        sys.exit(1)
    plot.seek(0)
    if plot.write(FIXED) != len(FIXED):
        sys.exit(1)
