# KEYS.COM: keys put into the BIOS keyboard buffer, as the sysop would press
# them at the local keyboard while the next program runs.
#
#   KEYS hhhh [hhhh ...]   each word in hex is a key as INT 16h gives it:
#                          the scan code high, the character low (2000 is
#                          Alt-D, 4800 the Up key, 0071 the letter q)
#
# Stored with INT 16h AH=05h. Exit code 0 when every key was stored, 1 on a
# word that is not four hex digits or a full buffer.
        .code16
        .text
        .globl _start

_start:
        cld
        mov     $0x81, %si
next_word:
        lodsb
        cmp     $' ', %al
        je      next_word
        cmp     $0x0D, %al
        je      done
        xor     %cx, %cx
        mov     $4, %bl
next_digit:
        call    hex_digit
        jc      fail
        shl     $4, %cx
        or      %al, %cl
        dec     %bl
        jz      store
        lodsb
        jmp     next_digit
store:
        mov     $0x05, %ah
        int     $0x16
        or      %al, %al            # 0 stored, 1 buffer full
        jnz     fail
        jmp     next_word
done:
        mov     $0x4C00, %ax
        int     $0x21
fail:
        mov     $0x4C01, %ax
        int     $0x21

# AL: a hex digit's character in, its value out; carry set when it is none.
hex_digit:
        cmp     $'9', %al
        jbe     decimal
        and     $0xDF, %al          # a to f as A to F
        sub     $('A' - 10), %al
        cmp     $10, %al
        jb      not_hex
        cmp     $15, %al
        ja      not_hex
        clc
        ret
decimal:
        sub     $'0', %al
        jb      not_hex
        clc
        ret
not_hex:
        stc
        ret
