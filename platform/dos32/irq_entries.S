# The protected-mode entries of hooked hardware interrupts: entered through
# the IRQ's gate, or from the loader's real-mode entry as an interrupt
# would enter them (on a stack of the loader's, flat segments). An entry
# saves every register, loads the program's data segments, calls
# handler(context) of its slot in dos32_irq_slots, sends the end-of-interrupt
# (to the second 8259 and then the first for IRQ 8 to 15) and returns with
# IRET. Handlers run with interrupts off.
        .text

        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
dos32_irq_entry_\n:
        pushl   $\n
        jmp     irq_common
        .endr

irq_common:
        pushal
        pushl   %ds
        pushl   %es
        movl    40(%esp), %esi          # the slot's number
        movw    %cs:dos32_data_selector, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        # Slots are 16 bytes: handler, context, IRQ number. The handler takes
        # its context in EAX (-mregparm=3); ESI survives the call.
        shll    $4, %esi
        movl    dos32_irq_slots+4(%esi), %eax
        call    *dos32_irq_slots(%esi)
        movb    $0x20, %al
        cmpb    $8, dos32_irq_slots+8(%esi)
        jb      1f
        outb    %al, $0xA0
1:      outb    %al, $0x20
        popl    %es
        popl    %ds
        popal
        addl    $4, %esp
        iret

        .section .rodata
        .globl  dos32_irq_entries
        .p2align 2
dos32_irq_entries:
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
        .long   dos32_irq_entry_\n
        .endr

        .section .note.GNU-stack, "", @progbits
