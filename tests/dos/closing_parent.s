# A DOS parent that closes standard handles before it runs TARVEK.COM, as a
# launcher or a shell may: the child inherits them closed, and DOS hands
# the lowest free handle to the next file it opens.  The command tail is
# passed on as it is; ERRORLEVEL is the child's.
#
# Built twice: with CLOSE_LAST=1 it closes standard output alone, with
# CLOSE_LAST=4 every standard handle, 0 to 4.  With CLOSE_LAST=0 it closes
# none and leaves the upper half of ESP set instead, as real-mode code that
# used 32-bit registers may: DOS sets only SP for the child.
#
#   as --32 --defsym CLOSE_LAST=1 -o P.o closing_parent.s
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

.if CLOSE_LAST == 0
    orl $0x5a5a0000, %esp
.else
.if CLOSE_LAST == 1
    mov $1, %bx
.else
    xor %bx, %bx
.endif
close_next:
    mov $0x3e, %ah
    int $0x21
    inc %bx
    cmp $CLOSE_LAST, %bx
    jbe close_next
.endif

    mov %cs, %ax
    mov %ax, tail_segment
    mov %ax, first_fcb_segment
    mov %ax, second_fcb_segment
    mov $0x4b00, %ax
    mov $child, %dx
    mov $parameters, %bx
    int $0x21
    jc failed
    # DOS may not keep the stack across the child.
    mov %cs, %ax
    mov %ax, %ss
    mov $stack_top, %sp
    mov %ax, %ds
    mov $0x4d, %ah
    int $0x21
    mov $0x4c, %ah
    int $0x21
failed:
    mov $0x4cff, %ax
    int $0x21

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
