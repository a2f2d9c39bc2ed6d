# A software interrupt with every register a service takes (DS, ES and BP
# included), read from and written back to a Registers record:
#   ax 0, bx 2, cx 4, dx 6, si 8, di 10, bp 12, ds 14, es 16, flags 18.
# The interrupt number is patched into the INT instruction; the jump after
# the patch makes the processor fetch the new byte.
        .code16
        .text

# void dos_call_interrupt(uint8_t number, Registers* registers), the number
# in AL and the record in EDX (-mregparm=3).
        .globl  dos_call_interrupt
dos_call_interrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movb    %al, %cs:.Linterrupt_number
        jmp     1f
1:      movl    %edx, %ebx
        pushw   %bx
        pushw   %ds
        movw    0(%bx), %ax
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %si
        movw    10(%bx), %di
        movw    12(%bx), %bp
        movw    16(%bx), %es
        pushw   14(%bx)
        movw    2(%bx), %bx
        popw    %ds
        .byte   0xCD
.Linterrupt_number:
        .byte   0
        pushfw
        pushw   %bp
        pushw   %ds
        pushw   %bx
        # [bp] bx, [bp+2] ds, [bp+4] bp, [bp+6] flags, [bp+8] the program's
        # DS, [bp+10] the record's offset; SS is the program's.
        movw    %sp, %bp
        movw    8(%bp), %ds
        movw    10(%bp), %bx
        movw    %ax, 0(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %es, 16(%bx)
        movw    0(%bp), %ax
        movw    %ax, 2(%bx)
        movw    2(%bp), %ax
        movw    %ax, 14(%bx)
        movw    4(%bp), %ax
        movw    %ax, 12(%bx)
        movw    6(%bp), %ax
        movw    %ax, 18(%bx)
        addw    $12, %sp
        pushw   %ds
        popw    %es
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .section .note.GNU-stack, "", @progbits
