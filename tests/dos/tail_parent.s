# A DOS parent that runs TARVEK.COM with a command tail of its own making,
# as any program may: the 128 bytes of tail.bin, found on the include path,
# are copied to the child's PSP at 80h as they are, the length byte first,
# whatever it states.  ERRORLEVEL is the child's.
#
#   printf '\x05 A.PRN\r' >tail.bin
#   as --32 -I . -o P.o tail_parent.s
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
    .word tail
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
tail:
    .incbin "tail.bin"
    .org tail + 128, 0
    .balign 2
stack:
    .fill 256, 1, 0
stack_top:
image_end:
