# A DOS parent that answers some of TARVEK.COM's int 21h calls itself, as
# another DOS would, then runs it with the command tail it was given;
# ERRORLEVEL is the child's.  It hooks int 21h for the child's run and
# puts the vector back before it exits.
#
# ANSWER=1: as MS-DOS does, 4400h marks a disk file that has not been
# written since it was opened with bit 6, where DOSBox leaves it clear.
# ANSWER=2: as DOSBox does on a host that refuses part of a write (a full
# disk, a FUSE file system), a write of 14 bytes to a file above the
# standard handles takes 7 of them and reports all 14 written.
# ANSWER=3: as a network redirector may, the FAIL_NTH call with AX=FAIL_AX
# on a handle above the standard ones fails (carry set, access denied),
# and DOS never sees it.
#
#   as --32 --defsym ANSWER=1 -o P.o answering_parent.s
#   as --32 --defsym ANSWER=3 --defsym FAIL_AX=0x4200 --defsym FAIL_NTH=2 ...
#   ld -m elf_i386 -Ttext 0x100 --oformat binary -o P.COM P.o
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

    mov $0x3521, %ax
    int $0x21
    mov %bx, dos_int21
    mov %es, dos_int21 + 2
    mov $0x2521, %ax
    mov $answer, %dx
    int $0x21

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
    pushf
    push %ax
    mov $0x2521, %ax
    lds %cs:dos_int21, %dx
    int $0x21
    mov %cs, %cx
    mov %cx, %ds
    pop %ax
    popf
    jc failed
    mov $0x4d, %ah
    int $0x21
    mov $0x4c, %ah
    int $0x21
failed:
    mov $0x4cff, %ax
    int $0x21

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
.elseif ANSWER == 3
    cmp $FAIL_AX, %ax
    jne to_dos
    cmp $4, %bx
    jbe to_dos
    incw %cs:calls
    cmpw $FAIL_NTH, %cs:calls
    jne to_dos
    mov $5, %ax
    stc
.else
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
    mov $14, %ax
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
    .word 0
parameters:
    .word 0                     # the parent's environment
    .word 0x80                  # the command tail: the parent's own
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
    .balign 2
stack:
    .fill 256, 1, 0
stack_top:
image_end:
