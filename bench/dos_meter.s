# METER.COM: the emulated machine's own clock, read to a fraction of a
# microsecond, for bench/dos_programs.sh. At fixed cycles DOSBox runs a
# fixed number of instructions per emulated millisecond, so the time between
# two readings counts the instructions run between them, whatever the host
# machine is busy with.
#
#   METER I   sets the timer's channel 0 to mode 2 (rate generator) with the
#             same period as the BIOS gives it (65536 counts, 18.2 Hz), so
#             that its count falls evenly through each tick (mode 3, the
#             BIOS's, counts twice through the period).
#   METER     appends one reading to C:\METER.BIN: the BIOS tick count (a
#             double word) and the counts elapsed in the current tick (a
#             word), 1193182 counts a second, little-endian.
        .code16
        .text
        .globl _start

        .set PIT_COUNTER0, 0x40
        .set PIT_CONTROL, 0x43

_start:
        cld
        mov     $0x81, %si
1:      lodsb
        cmp     $' ', %al
        je      1b
        and     $0xDF, %al
        cmp     $'I', %al
        jne     read_clock
        cli
        mov     $0x34, %al          # channel 0, low byte then high, mode 2, binary
        out     %al, $PIT_CONTROL
        xor     %al, %al            # a count of 0 is 65536
        out     %al, $PIT_COUNTER0
        out     %al, $PIT_COUNTER0
        sti
        mov     $0x4C00, %ax
        int     $0x21

read_clock:
        # Tick, then the count with the timer's interrupt held off, then the
        # tick again: a tick that moved in between means read again.
        push    %ds
        mov     $0x40, %ax
        mov     %ax, %ds
2:      mov     0x6C, %bx
        mov     0x6E, %cx
        cli
        xor     %al, %al            # latch channel 0
        out     %al, $PIT_CONTROL
        sti
        in      $PIT_COUNTER0, %al
        mov     %al, %ah
        in      $PIT_COUNTER0, %al
        xchg    %al, %ah
        nop
        nop
        cmp     0x6C, %bx
        jne     2b
        cmp     0x6E, %cx
        jne     2b
        pop     %ds
        neg     %ax                 # counts elapsed: 65536 - count, mod 65536
        mov     %bx, reading
        mov     %cx, reading + 2
        mov     %ax, reading + 4

        mov     $0x3D01, %ax        # open for writing
        mov     $file_name, %dx
        int     $0x21
        jnc     3f
        mov     $0x3C00, %ax        # not there yet: create it
        xor     %cx, %cx
        int     $0x21
        jc      failed
3:      mov     %ax, %bx
        mov     $0x4202, %ax        # to the end
        xor     %cx, %cx
        xor     %dx, %dx
        int     $0x21
        mov     $0x40, %ah
        mov     $6, %cx
        mov     $reading, %dx
        int     $0x21
        jc      failed
        mov     $0x3E, %ah
        int     $0x21
        mov     $0x4C00, %ax
        int     $0x21
failed:
        mov     $0x4C01, %ax
        int     $0x21

file_name:
        .asciz  "C:\\METER.BIN"
reading:
        .word   0, 0, 0
