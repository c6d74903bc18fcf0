# A DOS parent of the suite's own: it runs C:\TARVEK.COM as a launcher or
# a shell may, having left DOS in one of the states a program can leave it
# in for its child.  The command tail is passed on as it is, unless TAIL;
# ERRORLEVEL is the child's.  Which state, chosen when it is built:
#
# CLOSE_FIRST=a CLOSE_LAST=b closes the standard handles a to b first (0
# standard input, 1 output, 2 error, 3 AUX, 4 PRN): the child inherits them
# closed, and DOS hands the lowest free handle to the next file it opens.
# DIRTY_ESP=1 leaves the upper half of ESP set, as real-mode code that used
# 32-bit registers may: DOS sets only SP for the child.
# TAIL=1 hands the child the 128 bytes of tail.bin, found on the include
# path, at 80h of its PSP as they are, the length byte first, whatever it
# states.
# ANSWER=1..3 hooks int 21h for the child's run and answers some of its
# calls itself, as another DOS would, putting the vector back afterwards:
#   1, as MS-DOS: 4400h marks a disk file not written since it was opened
#      with bit 6, where DOSBox leaves it clear;
#   2, as DOSBox on a host that refuses part of a write (a full disk, a
#      FUSE file system): a write of 14 bytes to a file above the standard
#      handles takes 7 of them and reports all 14 written; with
#      REPORTED=7, as DOS on a disk with room for 7 bytes, it says so;
#   3, as a network drive may: the FAIL_NTH call with AX=FAIL_AX on a
#      handle above the standard ones fails (carry set, access denied),
#      and DOS never sees it; with FAIL_LAST, every such call from the
#      FAIL_NTH to the FAIL_LAST; with ANY_HANDLE=1, on any handle;
#   4, as DOS itself: every call goes on to DOS, but the child's first
#      one shows the FLAGS its int 21h pushed, and the parent says when
#      they had interrupts off: a program that runs with them off, or
#      puts back FLAGS it never saved, would leave them so;
#   5, as a standard output that takes nothing: every write to handle 1
#      fails (access denied) with OUTPUT=1, or writes 0 bytes, as on a
#      full disk, with OUTPUT=2;
#   6, as DOS itself, but the child's calls are counted: once it has
#      ended, the parent writes the AX of each, the exit's too, in
#      hexadecimal on a line of its own after the child's output; with
#      FAIL_AX, every call with that AX on a handle above the standard
#      ones fails as in 3, and is counted all the same;
#   7, as a DOS that leaves AX as it likes after a 4300h or a 4400h that
#      succeeds (AX is no part of their result, though DOSBox leaves the
#      result there too): it leaves the result's complement;
#   8, as a resident program (a print spooler, a pop-up) that writes
#      through the running program's standard handles while it runs: at
#      each 4400h of the child, one byte '!' to each of handles 2, 3 and
#      4, standard error, AUX and PRN, before DOS answers it; DOS refuses
#      the bytes where the handle is closed;
#   9, as DOS itself, but the child's stack is measured: at its first
#      call the parent fills its stack segment from STACK_FLOOR up to
#      that call's frame with a pattern, at its exit finds the lowest
#      byte that changed, and once the child has ended says, in
#      hexadecimal on a line of its own after the child's output, how
#      deep below the segment's top that byte lay, when deeper than
#      STACK_BUDGET bytes (the interrupts' frames on its stack, this
#      hook's and DOS's own, count as they would on any DOS).
#
#   as --32 --defsym CLOSE_FIRST=1 --defsym CLOSE_LAST=1 -o P.o parent.s
#   as --32 --defsym ANSWER=3 --defsym FAIL_AX=0x4200 --defsym FAIL_NTH=2 -o P.o parent.s
#   ld -m elf_i386 -Ttext 0x100 --oformat binary -o P.COM P.o
.ifndef CLOSE_FIRST
    .set CLOSE_FIRST, 0
.endif
.ifndef CLOSE_LAST
    .set CLOSE_LAST, -1
.endif
.ifndef DIRTY_ESP
    .set DIRTY_ESP, 0
.endif
.ifndef TAIL
    .set TAIL, 0
.endif
.ifndef ANSWER
    .set ANSWER, 0
.endif
.ifndef REPORTED
    .set REPORTED, 14
.endif
.ifndef ANY_HANDLE
    .set ANY_HANDLE, 0
.endif
.ifndef FAIL_NTH
    .set FAIL_NTH, 1
.endif
.ifndef FAIL_LAST
    .set FAIL_LAST, FAIL_NTH
.endif
.ifndef STACK_FLOOR
    .set STACK_FLOOR, 0xf000
.endif
.ifndef STACK_BUDGET
    .set STACK_BUDGET, 0
.endif
    .code16
    .text
    .globl _start
_start:
    mov $stack_top, %sp
    # Give back the memory past the stack, so that DOS has room for the
    # child.
    mov $0x4a, %ah
    mov $(image_end - _start + 0x100 + 15) / 16, %bx
    int $0x21
    jc failed

.if CLOSE_LAST >= CLOSE_FIRST
    mov $CLOSE_FIRST, %bx
close_next:
    mov $0x3e, %ah
    int $0x21
    inc %bx
    cmp $CLOSE_LAST, %bx
    jbe close_next
.endif
.if DIRTY_ESP
    orl $0x5a5a0000, %esp
.endif
.if ANSWER
    mov $0x3521, %ax
    int $0x21
    mov %bx, dos_int21
    mov %es, dos_int21 + 2
    mov $0x2521, %ax
    mov $answer, %dx
    int $0x21
.endif

    mov %cs, %ax
    mov %ax, %es                # the parameter block's segment
    mov %ax, tail_segment
    mov %ax, first_fcb_segment
    mov %ax, second_fcb_segment
    mov $0x4b00, %ax
    mov $child, %dx
    mov $parameters, %bx
    int $0x21
    # DOS may not keep the stack across the child.
    mov %cs, %cx
    mov %cx, %ss
    mov $stack_top, %sp
    mov %cx, %ds
.if ANSWER
    pushf
    push %ax
    mov $0x2521, %ax
    lds %cs:dos_int21, %dx
    int $0x21
    mov %cs, %cx
    mov %cx, %ds
    pop %ax
    popf
.endif
    jc failed
.if ANSWER == 4
    testw $0x0200, first_flags
    jnz flags_kept
    mov $0x09, %ah
    mov $interrupts_off, %dx
    int $0x21
flags_kept:
.endif
.if ANSWER == 6
    mov $calls_made, %si
say_call:
    cmp %cs:calls, %si
    jae said_calls
    lodsw
    mov %ax, %bx
    call say_hex
    jmp say_call
said_calls:
    mov $0x09, %ah
    mov $line_end, %dx
    int $0x21
.endif
.if ANSWER == 9
    mov stack_depth, %bx
    cmp $STACK_BUDGET, %bx
    jbe 1f
    call say_hex
    mov $0x09, %ah
    mov $line_end, %dx
    int $0x21
1:
.endif
    mov $0x4d, %ah
    int $0x21
    mov $0x4c, %ah
    int $0x21
failed:
    mov $0x4cff, %ax
    int $0x21

.if ANSWER == 6 || ANSWER == 9
# A blank, then BX in four hexadecimal digits.
say_hex:
    mov $' ', %dl
    mov $0x02, %ah
    int $0x21
    mov $4, %cx
say_digit:
    rol $4, %bx
    mov %bl, %dl
    and $0x0f, %dl
    add $'0', %dl
    cmp $'9', %dl
    jbe 1f
    add $('A' - '9' - 1), %dl
1:  mov $0x02, %ah
    int $0x21
    loop say_digit
    ret
.endif

.if ANSWER
# The hook: what is not answered here goes on to DOS unchanged.
answer:
.if ANSWER == 1
    cmp $0x4400, %ax
    jne to_dos
    pushf
    lcall *%cs:dos_int21
    jc answered
    test $0x80, %dl
    jnz answered
    or $0x40, %dl
.elseif ANSWER == 2
    cmp $0x40, %ah
    jne to_dos
    cmp $14, %cx
    jne to_dos
    cmp $4, %bx
    jbe to_dos
    mov $7, %cx
    pushf
    lcall *%cs:dos_int21
    mov $14, %cx
    jc answered
    mov $REPORTED, %ax
.elseif ANSWER == 3
    cmp $FAIL_AX, %ax
    jne to_dos
.if ANY_HANDLE == 0
    cmp $4, %bx
    jbe to_dos
.endif
    incw %cs:calls
    cmpw $FAIL_NTH, %cs:calls
    jb to_dos
    cmpw $FAIL_LAST, %cs:calls
    ja to_dos
    mov $5, %ax
    stc
.elseif ANSWER == 4
    # The parent's own EXEC comes through here too: only a call from
    # another code segment is the child's.  The interrupt pushed FLAGS,
    # CS and IP.
    push %bp
    mov %sp, %bp
    push %ax
    mov %cs, %ax
    cmp %ax, 4(%bp)
    je 1f
    cmpw $1, %cs:calls
    je 1f
    movw $1, %cs:calls
    mov 6(%bp), %ax
    mov %ax, %cs:first_flags
1:  pop %ax
    pop %bp
    jmp to_dos
.elseif ANSWER == 6
    # The child's calls alone: the parent's EXEC comes through here too.
    push %bp
    mov %sp, %bp
    push %bx
    mov %cs, %bx
    cmp %bx, 4(%bp)
    je 1f
    mov %cs:calls, %bx
    cmp $calls_made_end, %bx
    jae 1f
    mov %ax, %cs:(%bx)
    addw $2, %cs:calls
1:  pop %bx
    pop %bp
.ifdef FAIL_AX
    cmp $FAIL_AX, %ax
    jne to_dos
    cmp $4, %bx
    jbe to_dos
    mov $5, %ax
    stc
    jmp answered
.else
    jmp to_dos
.endif
.elseif ANSWER == 7
    cmp $0x4300, %ax
    je 1f
    cmp $0x4400, %ax
    jne to_dos
1:  mov %ax, %cs:calls          # which of the two, once DOS has answered
    pushf
    lcall *%cs:dos_int21
    jc answered
    mov %cx, %ax
    cmpw $0x4300, %cs:calls
    je 2f
    mov %dx, %ax
2:  not %ax
    clc
.elseif ANSWER == 5
    cmp $0x40, %ah
    jne to_dos
    cmp $1, %bx
    jne to_dos
.if OUTPUT == 1
    mov $5, %ax
    stc
.else
    xor %ax, %ax
    clc
.endif
.elseif ANSWER == 8
    cmp $0x4400, %ax
    jne to_dos
    push %ax
    push %bx
    push %cx
    push %dx
    push %ds
    push %cs
    pop %ds
    mov $2, %bx
1:  mov $0x4000, %ax
    mov $1, %cx
    mov $resident_byte, %dx
    pushf
    lcall *%cs:dos_int21
    inc %bx
    cmp $4, %bx
    jbe 1b
    pop %ds
    pop %dx
    pop %cx
    pop %bx
    pop %ax
    jmp to_dos
.elseif ANSWER == 9
    # The parent's own EXEC comes through here too: only a call from
    # another code segment is the child's.  Its stack is this one.
    push %bp
    mov %sp, %bp
    push %ax
    push %cx
    push %di
    push %es
    mov %cs, %cx
    cmp %cx, 4(%bp)
    je 3f
    mov %ss, %cx
    mov %cx, %es
    cld
    cmpw $0, %cs:calls
    jne 1f
    movw $1, %cs:calls
    mov $STACK_FLOOR, %di       # the pattern, up to below this frame
    mov %sp, %cx
    sub %di, %cx
    mov $0xa5, %al
    rep stosb
    jmp 3f
1:  cmp $0x4c, %ah
    jne 3f
    mov $STACK_FLOOR, %di       # the lowest byte the pattern lost
    mov %sp, %cx
    sub %di, %cx
    mov $0xa5, %al
    repe scasb
    dec %di
    neg %di
    mov %di, %cs:stack_depth
3:  pop %es
    pop %di
    pop %cx
    pop %ax
    pop %bp
    jmp to_dos
.endif
answered:
    # Back to the caller with its own flags but the carry, as DOS left it.
    push %bp
    mov %sp, %bp
    jc 1f
    andw $0xfffe, 6(%bp)
    jmp 2f
1:  orw $1, 6(%bp)
2:  pop %bp
    iret
to_dos:
    ljmp *%cs:dos_int21

dos_int21:
    .word 0, 0
calls:
.if ANSWER == 6
    .word calls_made            # where the next call's AX goes
calls_made:
    .fill 32, 2, 0
calls_made_end:
line_end:
    .ascii "\r\n$"
.else
    .word 0
.endif
.if ANSWER == 9
stack_depth:
    .word 0
line_end:
    .ascii "\r\n$"
.endif
.if ANSWER == 8
resident_byte:
    .ascii "!"
.endif
.if ANSWER == 4
first_flags:
    .word 0
interrupts_off:
    .ascii "The child's first int 21h came with interrupts off.\r\n$"
.endif
.endif

parameters:
    .word 0                     # the parent's environment
.if TAIL
    .word tail
.else
    .word 0x80                  # the command tail: the parent's own
.endif
tail_segment:
    .word 0
    .word 0x5c
first_fcb_segment:
    .word 0
    .word 0x6c
second_fcb_segment:
    .word 0
child:
    .asciz "C:\\TARVEK.COM"
.if TAIL
tail:
    .incbin "tail.bin"
    .org tail + 128, 0
.endif
    .balign 2
stack:
    .fill 256, 1, 0
stack_top:
image_end:
