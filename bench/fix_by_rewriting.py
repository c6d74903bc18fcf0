"""What a user might write instead of tarvek: read the whole plot, write it all back."""
import sys

QUATTRO = b"\x1b.(IN;AP;PU;SI"
FIXED = b"\x1b.(IN;PU;PU;PU"

path = sys.argv[1]
with open(path, "rb") as plot:
    data = plot.read()
if not data.startswith(QUATTRO):
    sys.exit(1)
with open(path, "wb") as plot:
    plot.write(FIXED + data[len(FIXED):])
