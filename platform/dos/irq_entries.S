# The entry stubs of hooked hardware interrupts. A stub may interrupt any
# code (DOS, the BIOS, a resident program) with any DS and stack: it saves
# every register, loads the program's data segment, moves to a stack of its
# own in that segment, calls handler(context) of its slot in dos_irq_slots,
# sends the end-of-interrupt (to the second 8259 and then the first for
# IRQ 8 to 15) and returns with IRET. Handlers run with interrupts off, so
# one stack serves every stub.
        .code16
        .text

        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
        .globl  dos_irq_entry_\n
dos_irq_entry_\n:
        pushw   $\n
        jmp     irq_common
        .endr

irq_common:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %sp, %bp
        movw    40(%bp), %si
        movw    %cs:dos_data_segment, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ss, %dx
        movl    %esp, %ecx
        movw    %ax, %ss
        movl    $dos_irq_stack_top, %esp
        pushw   %dx
        pushl   %ecx
        cld
        # Slots are 16 bytes: handler, context, IRQ number. The handler takes
        # its context in EAX (-mregparm=3); ESI survives the call.
        shlw    $4, %si
        movl    dos_irq_slots+4(%si), %eax
        calll   *dos_irq_slots(%si)
        movb    $0x20, %al
        cmpb    $8, dos_irq_slots+8(%si)
        jb      1f
        outb    %al, $0xA0
1:      outb    %al, $0x20
        popl    %ecx
        popw    %dx
        movw    %dx, %ss
        movl    %ecx, %esp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        addw    $2, %sp
        iret

        .section .rodata
        .globl  dos_irq_entry_offsets
        .p2align 1
dos_irq_entry_offsets:
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
        .word   dos_irq_entry_\n
        .endr

        .section .bss
        .p2align 4
        .space  1024
dos_irq_stack_top:

        .section .note.GNU-stack, "", @progbits
