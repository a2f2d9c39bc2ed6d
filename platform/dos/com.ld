/* A small-model .COM program: the file is loaded at offset 100h of the
   program segment; code runs there (CS = program segment) and the start-up
   code moves DS, ES and SS to the paragraph where the initialised data
   begins, so code and data each have a segment of their own. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Bytes kept for the stack at the top of the data segment. */
__stack_size = 0x3000;
/* The heap may be this small before the program refuses to start. */
__heap_minimum = 0x0800;

SECTIONS {
  .text 0x100 : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  /* Data that lives in the code segment (what interrupt entries need before
     they have loaded DS). */
  .code_data : { *(.code_data) }
  __code_size = SIZEOF(.text) + SIZEOF(.code_data);

  /* Offset 0 of the data segment holds no object, so no object's address
     is a null pointer. */
  .data 0 : AT(ALIGN(LOADADDR(.code_data) + SIZEOF(.code_data), 16)) {
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    . = ALIGN(16);
  }
  __data_paragraph = LOADADDR(.data) >> 4;
  __file_size = LOADADDR(.data) + SIZEOF(.data) - 0x100;

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __data_size = SIZEOF(.data) + SIZEOF(.bss);
  /* Paragraphs the data segment needs at the least: data, bss, the smallest
     heap and the stack. */
  __data_paragraphs_needed = (__bss_end + __heap_minimum + __stack_size + 15) >> 4;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__code_size + 0x100 <= 0x10000, "code segment over 64 KiB")
ASSERT(__bss_end + __heap_minimum + __stack_size <= 0x10000, "data segment over 64 KiB")
ASSERT(__file_size <= 0xFF00, "program too large for a .COM file")
