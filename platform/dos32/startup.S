# Program entry, after the loader: flat 32-bit segments, the stack at the top
# of the stack pages, interrupts on, .bss zeroed, EBX the loader's record.
# The image starts with the header the loader reads: a mark, the entry, the
# bytes to read, the memory of code, data and .bss, the stack, and the
# smallest and largest heap.
        .section .image_header, "a"
        .ascii  "G32I"
        .long   _start
        .long   __load_size
        .long   __memory_size
        .long   __stack_size
        .long   __heap_minimum
        .long   __heap_maximum
        .long   0

        .text
        .globl  _start
_start:
        cld
        movl    %ebx, dos32_loader
        movw    %ds, dos32_data_selector
        # Global constructors.
        movl    $__init_array_start, %esi
1:      cmpl    $__init_array_end, %esi
        jae     2f
        call    *(%esi)
        addl    $4, %esi
        jmp     1b
2:      xorl    %ebp, %ebp
        call    Dos32RunProgram
        # Dos32RunProgram ends the program itself.
        hlt

        .section .data
        .globl  dos32_data_selector
        .p2align 1
dos32_data_selector:
        .word   0

        .section .bss
        .globl  dos32_loader
        .p2align 2
dos32_loader:
        .long   0

        .section .note.GNU-stack, "", @progbits
