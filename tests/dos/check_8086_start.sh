#!/usr/bin/env bash
# Disassembles the start of tarvek.com as an 8086 sees it and fails unless
# every instruction that can run before the processor is known to be a 386
# is an 8086 instruction:
#
#   tests/dos/check_8086_start.sh build-dos/tarvek.com
#
# From offset 100h the code runs straight down to its first 32-bit
# instruction (a 66h, 67h or 0Fh byte first), passing at least two
# conditional jumps; each jump leads to code that says it needs a 386 and
# exits through int 21h function 4Ch, in 8086 instructions alone.
set -euo pipefail

objdump -D -b binary -m i8086 --adjust-vma=0x100 "$1" | awk '
    function hex(digits,   value, i) {
        value = 0
        for (i = 1; i <= length(digits); i++)
            value = value * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
        return value
    }
    # "addr:<TAB>bytes<TAB>mnemonic operands"
    /^ *[0-9a-f]+:\t/ {
        split($0, field, "\t")
        sub(/^ +/, "", field[1])
        address = hex(substr(field[1], 1, length(field[1]) - 1))
        bytes[address] = field[2]
        text[address] = field[3]
        order[++count] = address
        index_of[address] = count
    }
    function needs_386(at) { return bytes[at] ~ /^(66|67|0f)/ }
    function is_8086(at,   mnemonic) {
        mnemonic = text[at]
        sub(/ .*/, "", mnemonic)
        return !needs_386(at) && mnemonic ~ /^(pushf|popf|push|pop|and|or|test|cmp|mov|int|je|jne)$/
    }
    function fail(why) { print "tarvek.com: " why; failed = 1; exit 1 }
    END {
        if (failed)
            exit 1
        if (count == 0 || order[1] != 256)
            fail("no code at offset 100h")
        for (i = 1; !needs_386(order[i]); i++) {
            if (!is_8086(order[i]))
                fail("not an 8086 instruction before the check: " text[order[i]])
            if (text[order[i]] ~ /^j/) {
                target = text[order[i]]
                sub(/.*0x/, "", target)
                targets[++jumps] = hex(target)
            }
        }
        if (jumps < 2)
            fail("the start runs 32-bit code after " jumps + 0 " tests of the processor")
        for (j = 1; j <= jumps; j++) {
            at = targets[j]
            if (!(at in index_of))
                fail("a test jumps into the middle of an instruction")
            for (k = index_of[at]; ; k++) {
                if (k > count || !is_8086(order[k]))
                    fail("the way out for an older processor is not 8086 code: " text[order[k]])
                if (text[order[k]] ~ /^mov +\$0x4c/)
                    exiting = 1
                if (exiting && text[order[k]] ~ /^int +\$0x21/)
                    break
            }
            exiting = 0
        }
        print "tarvek.com: the processor is tested in 8086 code before any 32-bit instruction"
    }'
