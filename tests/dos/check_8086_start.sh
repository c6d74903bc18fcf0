#!/usr/bin/env bash
# Runs the start of tarvek.com, from offset 100h, as an 8086, a 286 and a
# 386 would, and fails unless each does what it must:
#
#   tests/dos/check_8086_start.sh build-dos/tarvek.com
#
# DOSBox has no processor older than a 386, so a small interpreter here
# runs the program's own bytes: the 8086 instructions the start-up may use
# and nothing else, with FLAGS as each processor shows them (bits 12 to 15
# always set on an 8086, always clear on a 286 in real mode; on a 386
# bit 15 clear and the rest as set).  The 8086 and the 286 must meet no
# instruction it does not know, then call int 21h with AH = 09h and DX at
# the refusal's text, "TARVEK needs a 386 or later." CR LF "$", and then
# with AX = 4C01h.  The 386 must call nothing, and reach its first 32-bit
# instruction (a 66h, 67h or 0Fh byte first) with FLAGS and SP as DOS
# started it.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/support/expected.sh
. "$here/../support/expected.sh"

# awk reads the escapes of a -v value as printf %b does.
od -An -v -tu1 "$1" | awk -v refusal="$needs_386" '
    # DOS function 09h writes up to the "$", with the line end as CR LF.
    BEGIN { gsub(/\n/, "\r\n", refusal); refusal = refusal "$" }
    # mawk has no bit operations: these work on the 16 bits of a word.
    function bits(a, b, op,   r, bit, x, y) {
        r = 0
        for (bit = 1; bit < 65536; bit *= 2) {
            x = int(a / bit) % 2; y = int(b / bit) % 2
            if ((op == "and" && x && y) || (op == "or" && (x || y)))
                r += bit
        }
        return r
    }
    function band(a, b) { return bits(a, b, "and") }
    function bor(a, b) { return bits(a, b, "or") }
    function hex(value) { return sprintf("%04Xh", value) }
    { for (i = 1; i <= NF; i++) image[size++] = $i }

    function byte(at) { at %= 65536; return (at in memory) ? memory[at] : 0 }
    function word(at) { return byte(at) + 256 * byte(at + 1) }
    function put_word(at, value) { memory[at % 65536] = value % 256; memory[(at + 1) % 65536] = int(value / 256) }
    # The registers by their number in an instruction: AX CX DX BX SP BP SI DI.
    function reg8(n) { return n < 4 ? reg[n] % 256 : int(reg[n - 4] / 256) }
    function put_reg8(n, value) {
        if (n < 4) reg[n] = reg[n] - reg[n] % 256 + value
        else reg[n - 4] = reg[n - 4] % 256 + 256 * value
    }
    function push(value) { reg[4] = (reg[4] + 65534) % 65536; put_word(reg[4], value) }
    function pop(   value) { value = word(reg[4]); reg[4] = (reg[4] + 2) % 65536; return value }
    # What POPF leaves in FLAGS: the arithmetic and control flags as given,
    # bit 1 set, and bits 12 to 15 as the processor has them.
    function flags_of(value,   top) {
        top = band(value, 28672)                   # 7000h
        if (cpu == "8086") top = 61440             # F000h
        if (cpu == "286") top = 0
        return bor(band(value, 4053), 2) + top     # 0FD5h
    }
    # AND, OR and TEST on a byte: CF and OF clear, ZF, SF and PF as the
    # result says, the others kept.
    function logic(result,   ones, bit) {
        ones = 0
        for (bit = 1; bit < 256; bit *= 2) ones += int(result / bit) % 2
        flags = band(flags, 63290)                 # F73Ah: CF PF ZF SF OF cleared
        if (result == 0) flags += 64
        if (result >= 128) flags += 128
        if (ones % 2 == 0) flags += 4
        return result
    }
    function zero() { return int(flags / 64) % 2 }
    function as_cpu() { return "tarvek.com as " (cpu == "8086" ? "an " : "a ") cpu }
    function fail(why) { print as_cpu() ": " why; failed = 1 }

    # One run from 100h; returns at the exit, at the first 32-bit
    # instruction, or at the first fault.
    function run(   steps, op, modrm, value, text, at) {
        delete memory
        for (i = 0; i < size; i++) memory[256 + i] = image[i]
        for (i = 0; i < 8; i++) reg[i] = 0
        reg[4] = 65534                             # DOS pushes a zero word first
        flags = flags_of(514)                      # 0202h: interrupts on
        started_with = flags
        ip = 256; said = 0
        for (steps = 0; steps < 200; steps++) {
            op = byte(ip)
            if (op == 102 || op == 103 || op == 15) {   # 66h 67h 0Fh
                if (cpu != "386")
                    return fail("runs a 32-bit instruction at " hex(ip))
                # By now the arithmetic flags are those of the last test.
                if (band(flags, 30464) != band(started_with, 30464) || reg[4] != 65534)  # 7700h
                    return fail("reaches 32-bit code with FLAGS " hex(flags) " and SP " hex(reg[4]) \
                                ", not " hex(started_with) " and FFFEh as DOS started it")
                print as_cpu() ": no DOS call, FLAGS and SP as found, 32-bit code from " hex(ip)
                return
            }
            if (op == 156) { push(flags); ip += 1 }                             # PUSHF
            else if (op == 157) { flags = flags_of(pop()); ip += 1 }            # POPF
            else if (op >= 80 && op <= 87) { push(reg[op - 80]); ip += 1 }      # PUSH r16
            else if (op >= 88 && op <= 95) { reg[op - 88] = pop(); ip += 1 }    # POP r16
            else if (op >= 176 && op <= 183) { put_reg8(op - 176, byte(ip + 1)); ip += 2 }  # MOV r8, imm8
            else if (op >= 184 && op <= 191) { reg[op - 184] = word(ip + 1); ip += 3 }      # MOV r16, imm16
            else if ((op == 128 || op == 246) && byte(ip + 1) >= 192) {         # 80h, F6h on a register
                modrm = byte(ip + 1); value = byte(ip + 2)
                at = int(modrm / 8) % 8
                if (op == 128 && at == 4) put_reg8(modrm % 8, logic(band(reg8(modrm % 8), value)))
                else if (op == 128 && at == 1) put_reg8(modrm % 8, logic(bor(reg8(modrm % 8), value)))
                else if (op == 246 && at == 0) logic(band(reg8(modrm % 8), value))
                else return fail("an instruction this check does not know at " hex(ip))
                ip += 3
            }
            else if (op == 116 || op == 117 || op == 235) {                     # JZ JNZ JMP rel8
                value = byte(ip + 1); if (value >= 128) value -= 256
                ip += 2
                if (op == 235 || (op == 116) == (zero() == 1)) ip += value
            }
            else if (op == 205 && byte(ip + 1) == 33) {                         # INT 21h
                ip += 2
                if (cpu == "386")
                    return fail("calls DOS (AX " hex(reg[0]) ") before its 32-bit code")
                if (reg8(4) == 9) {
                    text = ""
                    for (at = reg[2]; byte(at) != 36 && at < reg[2] + 200; at++) text = text sprintf("%c", byte(at))
                    text = text "$"
                    if (text != refusal)
                        return fail("says \"" text "\" through function 09h, not \"" refusal "\"")
                    said = 1
                } else if (reg[0] == 19457) {                                   # 4C01h
                    if (!said)
                        return fail("exits with 4C01h before it says it needs a 386")
                    print as_cpu() ": says it needs a 386 and exits with 4C01h"
                    return
                } else {
                    return fail("calls DOS with AX " hex(reg[0]) ", neither 09h nor 4C01h")
                }
            }
            else return fail("an instruction that is no 8086 one, or that this check does not know, at " hex(ip) ": " op)
        }
        fail("runs on and on")
    }
    END {
        if (size == 0) { print "tarvek.com: empty"; exit 1 }
        cpu = "8086"; run()
        cpu = "286"; run()
        cpu = "386"; run()
        exit failed
    }'
