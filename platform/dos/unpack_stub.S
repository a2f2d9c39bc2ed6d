# The start of a packed .COM program (cmake/pack_dos_com.py). DOS loads the
# file at 100h: this stub, then the program as runs of literal bytes and
# matches. The stub copies itself and the packed data 64 KiB higher,
# continues there, unpacks the program to 100h, over the stub's first copy,
# and starts it with the registers as DOS gave them (CS = DS = ES = SS = the
# program segment). Each run costs a dozen instructions besides its bytes,
# and literal bytes move four a step.
        .code16
        .text
        .globl  _start
_start:
        jmp     begin
packed_end_size:
        .word   0               # stub and packed data, in bytes (filled in by the packer)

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
next_run:
        # Literals: a count word, then the bytes, four a step after the odd
        # byte and word.
        lodsw
        xchgw   %ax, %cx
        shrw    $1, %cx
        jnc     1f
        movsb
1:      shrw    $1, %cx
        jnc     2f
        movsw
2:      rep movsl
        # A match: its length (0 ends the data) and its distance back, each a
        # word; copied byte by byte from the output (ES), so a match may
        # overlap the bytes it produces.
        lodsw
        xchgw   %ax, %cx
        jcxz    done
        lodsw
        movw    %si, %dx
        movw    %di, %si
        subw    %ax, %si
        rep movsb %es:(%si), %es:(%di)
        movw    %dx, %si
        jmp     next_run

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
