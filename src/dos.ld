/* A .COM image: DOS loads the file as it is at offset 100h of one segment
   and jumps to its first byte. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
/* The program segment prefix that DOS builds in front of the image. */
psp = 0;
SECTIONS
{
    . = 0x100;
    .text : { *(.text.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing may need zeroing: DOS does not clear what follows the image. */
    .bss : { *(.bss .bss.*) *(COMMON) }
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}
