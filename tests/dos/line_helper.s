# LINE.COM: the board's side of COM1 (3F8h) around a door run in DOSBox,
# whose emulated Hayes modem takes the test's TCP call.
#
#   LINE W   as a board leaves the port for a door: 57600 baud 8N1, DTR and
#            RTS raised, the modem told to answer on the first ring; then
#            waits up to 30 s for carrier (modem status bit 7, timed on the
#            BIOS tick) and reads the modem's texts away for a second, so the
#            door starts on an empty line. The texts go to MODEM.TXT.
#            Exit code 0 with carrier, 1 without.
#   LINE WF  the same, with the 16550A's FIFO enabled (trigger level 14), as
#            a board that uses the FIFO leaves it.
#   LINE R   after the door: writes the UART's interrupt identification,
#            modem control and modem status registers to LINE.TXT (two hex
#            digits each, one "NAME xx" line per register), then sends
#            "LINE STILL UP" to the caller so it knows the door has ended.
#
# Polled only: the interrupt enable register stays 0.
        .code16
        .text
        .globl _start

        .set COM_DATA, 0x3F8
        .set COM_IER, 0x3F9
        .set COM_IIR, 0x3FA         # FIFO control when written
        .set COM_LCR, 0x3FB
        .set COM_MCR, 0x3FC
        .set COM_LSR, 0x3FD
        .set COM_MSR, 0x3FE

        .set CARRIER_TICKS, 546     # 30 s at 18.2 ticks a second
        .set DRAIN_TICKS, 18        # about a second
        .set SEND_TICKS, 36         # per character, for a dead transmitter
        .set TEXT_SPACE, 2048

_start:
        cld
        mov     $0x81, %si
1:      lodsb
        cmp     $' ', %al
        je      1b
        and     $0xDF, %al          # either case
        cmp     $'W', %al
        je      wait_for_call
        cmp     $'R', %al
        je      report_line
        mov     $0x4C02, %ax
        int     $0x21

# --- W ----------------------------------------------------------------------
wait_for_call:
        mov     $COM_LCR, %dx
        mov     $0x83, %al          # divisor latch open, 8N1
        out     %al, %dx
        mov     $COM_DATA, %dx
        mov     $2, %al             # 115200 / 2 = 57600 baud
        out     %al, %dx
        mov     $COM_IER, %dx       # the divisor's high byte while the latch is open
        xor     %al, %al
        out     %al, %dx
        mov     $COM_LCR, %dx
        mov     $0x03, %al
        out     %al, %dx
        mov     $COM_IER, %dx
        xor     %al, %al
        out     %al, %dx
        mov     $COM_MCR, %dx
        mov     $0x03, %al          # DTR, RTS
        out     %al, %dx
        lodsb
        and     $0xDF, %al
        cmp     $'F', %al
        jne     1f
        mov     $COM_IIR, %dx
        mov     $0xC7, %al          # enabled, both FIFOs cleared, trigger level 14
        out     %al, %dx
1:
        mov     $answer_command, %si
        mov     $answer_command_end - answer_command, %cx
        call    send_bytes

        call    read_tick
        mov     %ax, %bp
wait_carrier:
        call    take_received
        mov     $COM_MSR, %dx
        in      %dx, %al
        test    $0x80, %al
        jnz     have_carrier
        call    read_tick
        sub     %bp, %ax
        cmp     $CARRIER_TICKS, %ax
        jb      wait_carrier
        call    write_modem_text
        mov     $0x4C01, %ax
        int     $0x21

have_carrier:
        call    read_tick
        mov     %ax, %bp
drain:
        call    take_received
        call    read_tick
        sub     %bp, %ax
        cmp     $DRAIN_TICKS, %ax
        jb      drain
        call    write_modem_text
        mov     $0x4C00, %ax
        int     $0x21

# One received byte, if any, into the text buffer (while there is room).
take_received:
        mov     $COM_LSR, %dx
        in      %dx, %al
        test    $0x01, %al
        jz      2f
        mov     $COM_DATA, %dx
        in      %dx, %al
        mov     text_length, %di
        cmp     $TEXT_SPACE, %di
        jae     2f
        mov     %al, text(%di)
        incw    text_length
2:      ret

write_modem_text:
        mov     $modem_file, %dx
        mov     $text, %si
        mov     text_length, %cx
        jmp     write_file

# --- R ----------------------------------------------------------------------
report_line:
        mov     $report, %di
        mov     $COM_IIR, %dx
        call    report_register
        mov     $COM_MCR, %dx
        call    report_register
        mov     $COM_MSR, %dx
        call    report_register
        mov     $line_file, %dx
        mov     $report, %si
        mov     $report_end - report, %cx
        call    write_file

        mov     $ended_text, %si
        mov     $ended_text_end - ended_text, %cx
        call    send_bytes
        # The last character leaves the shift register before the exit.
        call    read_tick
        mov     %ax, %bp
3:      mov     $COM_LSR, %dx
        in      %dx, %al
        test    $0x40, %al
        jnz     4f
        call    read_tick
        sub     %bp, %ax
        cmp     $SEND_TICKS, %ax
        jb      3b
        # A moment for the modem to pass the text on before anything ends.
4:      call    read_tick
        mov     %ax, %bp
11:     call    read_tick
        sub     %bp, %ax
        cmp     $DRAIN_TICKS / 4, %ax
        jb      11b
        mov     $0x4C00, %ax
        int     $0x21

# Reads port DX into the two hex digits at DI+4 of a "NAME xx\r\n" line;
# DI moves to the next line.
report_register:
        in      %dx, %al
        mov     %al, %ah
        shr     $4, %al
        call    hex_digit
        mov     %al, 4(%di)
        mov     %ah, %al
        and     $0x0F, %al
        call    hex_digit
        mov     %al, 5(%di)
        add     $8, %di
        ret

hex_digit:
        add     $'0', %al
        cmp     $'9', %al
        jbe     5f
        add     $'A' - '0' - 10, %al
5:      ret

# --- shared -----------------------------------------------------------------
# Sends CX bytes from SI, each when the transmit register is empty; a
# character the UART does not take within SEND_TICKS is dropped.
send_bytes:
        jcxz    8f
6:      call    read_tick
        mov     %ax, %bp
7:      mov     $COM_LSR, %dx
        in      %dx, %al
        test    $0x20, %al
        jnz     9f
        call    read_tick
        sub     %bp, %ax
        cmp     $SEND_TICKS, %ax
        jb      7b
9:      lodsb
        mov     $COM_DATA, %dx
        out     %al, %dx
        loop    6b
8:      ret

# AX = the low word of the BIOS tick count at 0040:006C.
read_tick:
        push    %ds
        mov     $0x40, %ax
        mov     %ax, %ds
        mov     0x6C, %ax
        pop     %ds
        ret

# Creates the file named at DX and writes CX bytes from SI to it.
write_file:
        push    %cx
        mov     $0x3C, %ah
        xor     %cx, %cx
        int     $0x21
        pop     %cx
        jc      10f
        mov     %ax, %bx
        mov     %si, %dx
        mov     $0x40, %ah
        int     $0x21
        mov     $0x3E, %ah
        int     $0x21
10:     ret

answer_command:
        .ascii  "ATS0=1\r"
answer_command_end:
ended_text:
        .ascii  "\r\nLINE STILL UP\r\n"
ended_text_end:
modem_file:
        .asciz  "MODEM.TXT"
line_file:
        .asciz  "LINE.TXT"
report:
        .ascii  "IIR xx\r\n"
        .ascii  "MCR xx\r\n"
        .ascii  "MSR xx\r\n"
report_end:
text_length:
        .word   0
text:
        .space  TEXT_SPACE
