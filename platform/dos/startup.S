# Program entry. DOS starts a .COM program with CS = DS = ES = SS = the
# program segment (PSP), IP = 100h. The C++ code assumes one flat segment
# for data and stack, so DS, ES and SS all move to the data segment that
# follows the code in the file, and stay there.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld
        movw    %cs, %ax
        addw    $__data_paragraph, %ax
        movw    %ax, %cs:dos_data_segment
        # Paragraphs between the data segment and the top of memory, at most
        # a whole segment.
        movw    %ds:2, %dx
        subw    %ax, %dx
        jb      no_memory
        cmpw    $0x1000, %dx
        jbe     1f
        movw    $0x1000, %dx
1:      cmpw    $__data_paragraphs_needed, %dx
        jb      no_memory
        movw    %es, %bx
        movw    %ax, %ds
        movw    %ax, %es
        cli
        movw    %ax, %ss
        movzwl  %dx, %esp
        shll    $4, %esp
        subl    $16, %esp
        sti
        # Zero .bss (both ends 16-byte aligned by the linker script) four
        # bytes a step, then note where the program came from and where
        # memory ends.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        shrw    $2, %cx
        xorl    %eax, %eax
        rep stosl
        movw    %bx, dos_psp_segment
        movl    %esp, dos_memory_top
        # Global constructors.
        movw    $__init_array_start, %si
2:      cmpw    $__init_array_end, %si
        jae     3f
        calll   *(%si)
        addw    $4, %si
        jmp     2b
3:      xorl    %ebp, %ebp
        calll   DosRunProgram
        # DosRunProgram ends the program itself.
        hlt

no_memory:
        # DS is still the program segment, which holds this message.
        movw    $not_enough_memory, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C08, %ax
        int     $0x21

        # Data kept in the code segment, after the code: the message (DS
        # is the program segment when it is shown) and the data segment, so
        # that interrupt entries can load it whatever DS they find.
        .section .code_data, "aw"
not_enough_memory:
        .ascii  "Not enough memory\r\n$"

        .globl  dos_data_segment
        .p2align 1
dos_data_segment:
        .word   0

        .section .bss
        .globl  dos_psp_segment, dos_memory_top
        .p2align 2
dos_memory_top:
        .long   0
dos_psp_segment:
        .word   0

        .section .note.GNU-stack, "", @progbits
