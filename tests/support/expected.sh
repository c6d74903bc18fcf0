# shellcheck shell=bash disable=SC2034 # the runners that source it use them
# What the shell runners expect of the program, written out apart from its
# own constants: the two headers, a plot body, and every message, as
# printf %b strings with \n for the line end.

quattro='\x1b.(IN;AP;PU;SI'
fixed='\x1b.(IN;PU;PU;PU'
# Everything a binary-mode open must pass untouched: CR LF and lone LF,
# the DOS end-of-file byte 26, NUL, bytes above 127, a second header.
body=';SP1;PA1000,1000;\r\nPD3000,1000;\nLBbox\x03;\x1a\x00\xff\x80'"$quattro"'\r\nPU;SP0;\x1a'
usage='\a\nTARVEK v1.0 makes a Quattro HPGL plot file compatible with Corvantaris\nSyntax:  TARVEK filename.ext\n'
success='\aTARVEK successful.\n'
# What tarvek.com says on a processor older than a 386.
needs_386='TARVEK needs a 386 or later.\n'
not_fixable() { printf '%s' "\\a\\n$1 is not a 'fixable' plot file, or it's already been fixed.\\n"; }
open_failed() { printf '%s' "\\nUnable to open $1\\a\\n"; }
read_failed() { printf '%s' "\\nUnable to read $1\\a\\n"; }
write_failed() { printf '%s' "\\nUnable to write $1\\a\\n"; }
# After a restore that did not take or could not be checked, or a close
# that failed after the fix.
damaged() {
    printf '%s' "$(write_failed "$1")Its header may now be damaged: it should be ESC followed by .(IN;AP;PU;SI\\n"
}
