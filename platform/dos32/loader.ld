/* The loader: one piece from offset 0 of its load module, the 16-bit code,
   the 32-bit code, the data, then the uninitialised data (which DOS gives it
   as memory past the load module). */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS {
  .text 0 : { *(.text) }
  .text32 : { *(.text32) }
  .data : { *(.data) . = ALIGN(16); }
  .bss (NOLOAD) : { *(.bss) }
  /DISCARD/ : { *(.comment) *(.note*) }
}
