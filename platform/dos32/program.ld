/* A 32-bit DOS program: one flat image at linear 4 MiB, where the loader
   maps it (code, read-only data, data, then .bss, which the loader zeroes),
   with the stack and the heap in the pages after it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* At least 64 KiB of stack; the heap takes what extended memory there is
   between these bounds. */
__stack_size = 0x40000;
__heap_minimum = 0x10000;
__heap_maximum = 0x1000000;

SECTIONS {
  . = 0x400000;
  .image_header : { KEEP(*(.image_header)) }
  .text : { *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    . = ALIGN(16);
  }
  __load_size = . - 0x400000;
  .bss (NOLOAD) : {
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
  }
  __memory_size = . - 0x400000;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}
