# An instruction profiler linked in front of a DOS program's start-up code
# (first in .startup, so DOS enters here): it single-steps the program with
# the trap flag and counts every instruction it runs, by address in four-byte
# steps, into a 64 KiB table of double words in a segment of its own, 128 KiB
# above the program segment. When the program ends (interrupt 21h, function
# 4Ch) the table goes to C:\PROFILE.BIN, a double word for each four bytes
# of the code segment; bench/dos_profile.sh maps it to functions. Interrupt
# handlers (DOS, the BIOS, the program's own) run with the trap flag off and
# are not counted.
        .code16
        .section .startup, "ax"
profile_start:
        cld
        movw    %cs, %ax
        addw    $0x2000, %ax
        movw    %ax, %cs:profile_segment
        movw    %ax, %es
        xorw    %di, %di
        movw    $0x8000, %cx
        xorw    %ax, %ax
        rep stosw
        movw    $0x3501, %ax
        int     $0x21
        movw    %bx, %cs:old_trap
        movw    %es, %cs:old_trap + 2
        movw    $0x3521, %ax
        int     $0x21
        movw    %bx, %cs:old_dos
        movw    %es, %cs:old_dos + 2
        movw    $0x2501, %ax
        movw    $count_step, %dx
        int     $0x21
        movw    $0x2521, %ax
        movw    $dos_call, %dx
        int     $0x21
        pushw   %cs
        popw    %es
        # The trap flag on: from the instruction after the next one, each
        # instruction ends in interrupt 1. The program's start-up follows.
        pushfw
        popw    %ax
        orw     $0x0100, %ax
        pushw   %ax
        popfw
        jmp     .Lprogram

count_step:
        pushw   %bp
        movw    %sp, %bp
        pushw   %ds
        pushw   %bx
        movw    %cs:profile_segment, %ds
        movw    2(%bp), %bx
        andw    $0xFFFC, %bx
        addw    $1, (%bx)
        adcw    $0, 2(%bx)
        popw    %bx
        popw    %ds
        popw    %bp
        iret

dos_call:
        cmpb    $0x4C, %ah
        je      1f
        ljmp    *%cs:old_dos
1:      pushw   %ax
        pushw   %cs
        popw    %ds
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        movw    $profile_file, %dx
        pushfw
        lcall   *%cs:old_dos
        jc      2f
        movw    %ax, %bx
        movw    %cs:profile_segment, %ds
        xorw    %dx, %dx
        movw    $0x8000, %cx
        movb    $0x40, %ah
        pushfw
        lcall   *%cs:old_dos
        movw    $0x8000, %dx
        movw    $0x8000, %cx
        movb    $0x40, %ah
        pushfw
        lcall   *%cs:old_dos
        movb    $0x3E, %ah
        pushfw
        lcall   *%cs:old_dos
        # Both vectors back before the program's memory goes.
2:      ldsw    %cs:old_trap, %dx
        movw    $0x2501, %ax
        pushfw
        lcall   *%cs:old_dos
        ldsw    %cs:old_dos, %dx
        movw    $0x2521, %ax
        pushfw
        lcall   *%cs:old_dos
        popw    %ax
        ljmp    *%cs:old_dos

profile_file:
        .asciz  "C:\\PROFILE.BIN"
        .p2align 1
profile_segment:
        .word   0
old_trap:
        .word   0, 0
old_dos:
        .word   0, 0
.Lprogram:

        .section .note.GNU-stack, "", @progbits
