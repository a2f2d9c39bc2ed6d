# The start of a packed .COM program (cmake/pack_dos_com.py). DOS loads the
# file at 100h: this stub, then the program in LZSS form. The stub copies
# itself and the packed data 64 KiB higher, continues there, unpacks the
# program to 100h, over the stub's first copy, and starts it with the
# registers as DOS gave them (CS = DS = ES = SS = the program segment).
        .code16
        .text
        .globl  _start
_start:
        jmp     begin
packed_end_size:
        .word   0               # stub and packed data, in bytes (filled in by the packer)
packed_end:
        .word   0               # offset where the packed data end (filled in)

begin:
        cld
        movw    %cs, %ax
        addw    $0x1000, %ax    # the segment 64 KiB higher
        movw    %ax, %bx
        movw    packed_end_size, %cx
        movw    %cx, %dx
        addw    $0x100 + 3 + 15, %dx
        shrw    $4, %dx
        addw    %bx, %dx        # the first paragraph past the high copy (and 3 bytes over)
        cmpw    %ds:2, %dx      # PSP:2, the first paragraph past the program's memory
        ja      no_memory
        movw    %bx, %es
        movw    $0x100, %si
        movw    %si, %di
        addw    $3, %cx         # four bytes a step, rounded up
        shrw    $2, %cx
        rep movsl
        pushw   %bx
        pushw   $high
        lret

high:   # CS = DS = the high copy, ES = the program segment
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ss, %ax
        movw    %ax, %es
        movw    $packed_data, %si
        movw    $0x100, %di
        movw    packed_end, %dx
next_flags:
        cmpw    %dx, %si
        jae     done
        lodsb
        movb    %al, %bl
        movb    $8, %bh
next_item:
        cmpw    %dx, %si
        jae     done
        shrb    $1, %bl
        jnc     match
        movsb
        jmp     item_done
match:
        lodsw
        movw    %ax, %cx
        shrw    $12, %cx
        addw    $3, %cx
        andw    $0x0FFF, %ax
        incw    %ax
        pushw   %si
        movw    %di, %si
        subw    %ax, %si
        pushw   %ds
        pushw   %es
        popw    %ds
        rep movsb
        popw    %ds
        popw    %si
item_done:
        decb    %bh
        jnz     next_item
        jmp     next_flags

done:   # Start the program as DOS would have.
        movw    %es, %ax
        movw    %ax, %ds
        cli
        movw    %ax, %ss
        movw    $0xFFFE, %sp
        sti
        xorw    %bx, %bx
        xorw    %cx, %cx
        pushw   %ax
        pushw   $0x100
        lret

no_memory:
        movw    $not_enough_memory, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C08, %ax
        int     $0x21

not_enough_memory:
        .ascii  "Not enough memory\r\n$"

packed_data:

        .section .note.GNU-stack, "", @progbits
