# The real-mode loader at the head of a 32-bit DOS program (NAME.EXE). DOS
# loads only this part; the program image follows it in the file. The loader
# checks for a 386, finds a way into protected mode (VCPI under an EMS manager
# that keeps the processor in virtual-8086 mode; its own switch, with memory
# from the XMS driver or, without one, the BIOS's extended memory, where
# nothing does), maps the program at linear 4 MiB
# (code and data, the stack, the heap) over the first
# megabyte mapped one to one, reads the image in through real-mode DOS calls
# and starts it with flat 32-bit segments.
#
# While the program runs, the loader serves it from protected mode:
#   - a software interrupt in real mode with the registers of its interface
#     record (DS, ES and buffers lie below 1 MiB: the transfer buffer),
#   - the end of the program with an exit code,
#   - hardware interrupts that arrive in protected mode, reflected to their
#     real-mode handlers (BIOS timer and keyboard, DOS),
#   - processor exceptions: handed to the program's fault hook, or reported.
# Ctrl-Break (INT 23h) is counted for the program to act on when its call
# returns; critical errors (INT 24h) fail the DOS call.
#
# Everything here is linked at offset 0 of the load module: CS is the load
# segment in real mode, and the loader's protected-mode segments have their
# base there, so offsets are the same in both modes.

        .set    SEL_FLAT_CODE, 0x08
        .set    SEL_FLAT_DATA, 0x10
        .set    SEL_LCODE32, 0x18
        .set    SEL_LDATA, 0x20
        .set    SEL_LCODE16, 0x28
        .set    SEL_LDATA16, 0x30
        .set    SEL_TSS, 0x38
        .set    SEL_VCPI, 0x40
        .set    GDT_SIZE, 0x58

        .set    MODE_VCPI, 1
        .set    MODE_XMS, 2
        .set    MODE_RAW, 3                     # no XMS driver: the BIOS's extended memory
        .set    RAW_BASE, 0x110000              # past the HMA

        .set    PROGRAM_BASE, 0x400000
        .set    STATUS_FLAGS, 0x08D5            # carry, parity, adjust, zero, sign, overflow
        .set    PAGE, 4096
        .set    TRANSFER_SIZE, 0x8000
        .set    IMAGE_MAGIC, 0x49323347        # "G32I"
        .set    PAGE_FLAGS, 7                  # present, writable, user
        .set    LOW_PAGES, 0x110               # the first megabyte and the HMA

        .set    EXIT_CANNOT_RUN, 1
        .set    EXIT_NO_MEMORY, 8
        .set    EXIT_FAULT, 255

        .code16
        .text
        .globl  _start
_start:
# --- start: 8086 instructions only until the processor is known ------------
        movw    %es, %cs:psp_segment
        pushw   %cs
        popw    %ds
        movw    %cs, loader_segment
        # An 8086 keeps flags bits 12-15 set, a 286 in real mode keeps them
        # clear; a 386 lets them change.
        pushf
        popw    %ax
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      no_386
        movw    %cx, %ax
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %cx
        popf
        testw   $0xF000, %ax
        jnz     is_386
no_386:
        movw    $msg_no_386, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C00 + EXIT_CANNOT_RUN, %ax
        int     $0x21

is_386:
        cld
        # DOS leaves the uninitialised data as it finds it; nothing is on
        # the stack yet.
        pushw   %cs
        popw    %es
        movw    $bss_start, %di
        movw    $loader_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movzwl  loader_segment, %eax
        shll    $4, %eax
        movl    %eax, loader_linear
        movw    %cs, .Lraw_real_segment
        # The descriptors and the tables based on the loader.
        movl    %eax, %ebx
        movw    $SEL_LCODE32, %si
        call    set_base
        movw    $SEL_LDATA, %si
        call    set_base
        movw    $SEL_LCODE16, %si
        call    set_base
        movw    $SEL_LDATA16, %si
        call    set_base
        leal    tss(%ebx), %ebx
        movw    $SEL_TSS, %si
        call    set_base
        movl    loader_linear, %eax
        addl    %eax, gdtr + 2
        addl    %eax, pm_idtr + 2
        leal    gdtr(%eax), %edx
        movl    %edx, vcpi_gdtr
        leal    pm_idtr(%eax), %edx
        movl    %edx, vcpi_idtr
        leal    vcpi_switch(%eax), %edx
        movl    %edx, vcpi_switch_linear
        leal    idt(%eax), %edx
        movl    %edx, idt_linear
        leal    transfer(%eax), %edx
        movl    %edx, transfer_linear
        shrl    $4, %edx
        movw    %dx, transfer_segment
        call    fill_idt

        # An EMS manager with VCPI first (it may put the processor in
        # virtual-8086 mode only when asked); else, in virtual-8086 mode
        # (PE set), a DPMI host or nothing; else the XMS driver.
        call    vcpi_present
        jnc     1f
        movb    $MODE_VCPI, mode
        jmp     open_image
1:      smsw    %ax
        testb   $1, %al
        jz      real_mode
        movw    $0x1687, %ax
        int     $0x2F
        movw    $msg_dpmi, %dx
        testw   %ax, %ax
        jz      fail
        movw    $msg_v86, %dx
        jmp     fail
real_mode:
        movw    $0x4300, %ax
        int     $0x2F
        movb    $MODE_RAW, mode
        cmpb    $0x80, %al
        jne     open_image
        movw    $0x4310, %ax
        int     $0x2F
        movw    %bx, xms_entry
        movw    %es, xms_entry + 2
        movb    $MODE_XMS, mode

# --- the program image: found after the load module in the program's file --
open_image:
        pushw   %ds
        movw    psp_segment, %es
        movw    %es:0x2C, %ax
        movw    %ax, %ds
        xorw    %si, %si
1:      lodsb                           # the environment's strings
        testb   %al, %al
        jz      2f
3:      lodsb
        testb   %al, %al
        jnz     3b
        jmp     1b
2:      addw    $2, %si                 # the count word, then the path
        movw    %si, %dx
        movw    $0x3D00, %ax            # open for reading
        int     $0x21
        popw    %ds
        movw    $msg_read, %dx
        jc      fail
        movw    %ax, file_handle
        # The MZ header tells where the load module ends.
        movw    %ax, %bx
        movw    $0x3F00, %ax
        movw    $28, %cx
        movw    $transfer, %dx
        int     $0x21
        jc      read_failed
        movzwl  transfer + 4, %eax      # 512-byte pages
        shll    $9, %eax
        movzwl  transfer + 2, %edx      # bytes in the last page
        testw   %dx, %dx
        jz      1f
        subl    $512, %eax
        addl    %edx, %eax
1:      movl    %eax, image_offset
        call    seek_image
        jc      read_failed
        movw    $0x3F00, %ax
        movw    file_handle, %bx
        movw    $32, %cx
        movw    $image_header, %dx
        int     $0x21
        jc      read_failed
        cmpw    $32, %ax
        jne     read_failed
        cmpl    $IMAGE_MAGIC, image_header
        jne     read_failed
        call    seek_image
        jc      read_failed
        jmp     plan_memory
read_failed:
        movw    $msg_read, %dx
        jmp     fail

seek_image:
        movw    $0x4200, %ax
        movw    file_handle, %bx
        movw    image_offset + 2, %cx
        movw    image_offset, %dx
        int     $0x21
        ret

# --- memory: pages for the image, the stack and the heap ------------------
plan_memory:
        movl    image_header + 12, %eax # memory size of code, data and bss
        call    pages_of
        movl    %eax, image_pages
        movl    image_header + 16, %eax # stack
        call    pages_of
        movl    %eax, stack_pages
        movl    image_header + 20, %eax # smallest heap
        call    pages_of
        addl    image_pages, %eax
        addl    stack_pages, %eax
        movl    %eax, pages_needed
        movl    image_header + 24, %eax # largest heap
        call    pages_of
        addl    image_pages, %eax
        addl    stack_pages, %eax
        movl    %eax, pages_wanted
        # Page tables for the program's pages, then the directory and the
        # first megabyte's table, page aligned after the loader's memory;
        # all in conventional memory.
        addl    $1023, %eax
        shrl    $10, %eax
        movl    %eax, table_count
        movl    loader_linear, %edx
        addl    $loader_end + PAGE - 1, %edx
        andl    $~(PAGE - 1), %edx
        movl    %edx, directory_linear
        addl    $2, %eax
        shll    $12, %eax
        addl    %edx, %eax              # the end of the tables
        movw    psp_segment, %es
        movzwl  %es:2, %ecx             # the first paragraph past the program's memory
        shll    $4, %ecx
        movw    $msg_no_memory, %dx
        cmpl    %ecx, %eax
        ja      fail_memory
        # Zero the directory and every table.
        movl    table_count, %ecx
        addl    $2, %ecx
        movl    directory_linear, %eax
        shrl    $4, %eax
1:      movw    %ax, %es
        xorw    %di, %di
        pushw   %cx
        movw    $PAGE / 2, %cx
        pushw   %ax
        xorw    %ax, %ax
        rep stosw
        popw    %ax
        popw    %cx
        addw    $PAGE / 16, %ax
        loopl   1b

        cmpb    $MODE_VCPI, mode
        je      vcpi_memory
        cmpb    $MODE_RAW, mode
        je      1f
        call    xms_memory
        jmp     memory_ready
1:      call    raw_memory
        jmp     memory_ready

vcpi_memory:
        # The server fills the first megabyte's table and gives its three
        # descriptors and its protected-mode entry.
        movl    directory_linear, %eax
        addl    $PAGE, %eax
        shrl    $4, %eax
        movw    %ax, %es
        xorw    %di, %di
        movw    $gdt + SEL_VCPI, %si
        movw    $0xDE01, %ax
        int     $0x67
        testb   %ah, %ah
        movw    $msg_v86, %dx
        jnz     fail
        movl    %ebx, vcpi_entry
        movw    $SEL_VCPI, vcpi_entry + 4
        movw    $0xDE0A, %ax            # where the interrupt controllers point
        int     $0x67
        testb   %ah, %ah
        jnz     1f
        movb    %bl, pic_master_base
        movb    %cl, pic_slave_base
1:      # The tables' physical addresses into the directory.
        movl    table_count, %ecx
        incl    %ecx
        xorl    %ebp, %ebp
2:      movl    %ebp, %eax
        incl    %eax
        shll    $12, %eax
        addl    directory_linear, %eax
        call    vcpi_physical
        jc      fail_memory_msg
        orl     $PAGE_FLAGS, %edx
        movl    directory_linear, %eax
        shrl    $4, %eax
        movw    %ax, %es
        movl    %edx, %es:(,%ebp,4)
        incl    %ebp
        loopl   2b
        movl    directory_linear, %eax
        call    vcpi_physical
        jc      fail_memory_msg
        movl    %edx, cr3_value
        # The program's pages, one VCPI page each.
        xorl    %ebp, %ebp              # program page
3:      cmpl    pages_wanted, %ebp
        jae     5f
        movw    $0xDE04, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     5f
        orl     $PAGE_FLAGS, %edx
        call    set_program_pte
        incl    %ebp
        jmp     3b
5:      movl    %ebp, pages_mapped
        jmp     memory_ready

fail_memory_msg:
        movw    $msg_no_memory, %dx
        jmp     fail_memory

memory_ready:
        # At least the image, the stack and the smallest heap.
        movl    pages_mapped, %eax
        cmpl    pages_needed, %eax
        movw    $msg_no_memory, %dx
        jb      fail_memory
        movl    image_pages, %eax
        addl    stack_pages, %eax
        shll    $12, %eax
        addl    $PROGRAM_BASE, %eax
        movl    %eax, heap_start
        movl    %eax, stack_top
        movl    pages_mapped, %eax
        shll    $12, %eax
        addl    $PROGRAM_BASE, %eax
        movl    %eax, heap_end
        movl    image_header + 4, %eax
        movl    %eax, program_entry
        # Ctrl-Break and critical errors (DOS puts both back from the PSP).
        movw    $0x2523, %ax
        movw    $rm_break, %dx
        int     $0x21
        movw    $0x2524, %ax
        movw    $rm_critical, %dx
        int     $0x21
        movl    $pm_load, pm_target
        jmp     enter_pm

# The XMS driver's memory: one block, locked, mapped page by page; A20 on.
xms_memory:
        movb    $0x08, %ah              # largest free block in KiB
        lcallw  *xms_entry
        movzwl  %ax, %eax
        shrl    $2, %eax                # in pages
        movw    $msg_no_memory, %dx
        cmpl    $2, %eax
        jb      fail_memory
        decl    %eax                    # one for the alignment
        movl    pages_wanted, %ecx
        cmpl    %ecx, %eax
        jbe     1f
        movl    %ecx, %eax
1:      movl    %eax, pages_mapped
        incl    %eax
        shll    $2, %eax
        movw    %ax, %dx
        movb    $0x09, %ah
        lcallw  *xms_entry
        testw   %ax, %ax
        jz      fail_memory_msg
        movw    %dx, xms_handle
        movb    $1, xms_allocated
        movb    $0x0C, %ah
        lcallw  *xms_entry
        testw   %ax, %ax
        jz      fail_memory_msg
        movb    $2, xms_allocated       # locked too
        shll    $16, %edx
        movw    %bx, %dx
        addl    $PAGE - 1, %edx
        andl    $~(PAGE - 1), %edx
        movl    %edx, xms_physical
        movb    $0x03, %ah              # A20 on
        lcallw  *xms_entry
        jmp     map_contiguous

# No XMS driver: the extended memory the BIOS reports (INT 15h AH=88h), from
# past the HMA on, with A20 switched on through the BIOS or port 92h.
raw_memory:
        movb    $0x88, %ah
        int     $0x15
        movw    $msg_no_memory, %dx
        jc      fail_memory
        movzwl  %ax, %eax
        subl    $(RAW_BASE - 0x100000) / 1024, %eax
        jbe     fail_memory
        shrl    $2, %eax                # in pages
        movl    pages_wanted, %ecx
        cmpl    %ecx, %eax
        jbe     1f
        movl    %ecx, %eax
1:      movl    %eax, pages_mapped
        movl    $RAW_BASE, xms_physical
        movw    $0x2402, %ax            # A20 as it is
        int     $0x15
        jc      2f
        testb   %al, %al
        jnz     3f
2:      movb    $1, a20_switched
        movw    $0x2401, %ax
        int     $0x15
        jnc     3f
        inb     $0x92, %al              # the fast gate
        orb     $0x02, %al
        andb    $0xFE, %al
        outb    %al, $0x92
3:
map_contiguous:
        # The first megabyte and the HMA one to one.
        movl    directory_linear, %eax
        addl    $PAGE, %eax
        shrl    $4, %eax
        movw    %ax, %es
        xorl    %edi, %edi
        movl    $PAGE_FLAGS, %eax
2:      stosl
        addl    $PAGE, %eax
        cmpw    $LOW_PAGES * 4, %di
        jb      2b
        # The directory: the tables' addresses (linear is physical here).
        movl    directory_linear, %eax
        movl    %eax, cr3_value
        shrl    $4, %eax
        movw    %ax, %es
        movl    table_count, %ecx
        incl    %ecx
        xorl    %ebp, %ebp
3:      movl    %ebp, %edx
        incl    %edx
        shll    $12, %edx
        addl    directory_linear, %edx
        orl     $PAGE_FLAGS, %edx
        movl    %edx, %es:(,%ebp,4)
        incl    %ebp
        loopl   3b
        # The program's pages.
        xorl    %ebp, %ebp
4:      cmpl    pages_mapped, %ebp
        jae     6f
        movl    %ebp, %edx
        shll    $12, %edx
        addl    xms_physical, %edx
        orl     $PAGE_FLAGS, %edx
        call    set_program_pte
5:      incl    %ebp
        jmp     4b
6:      ret

# EDX into the table entry of program page EBP.
set_program_pte:
        pushl   %eax
        movl    directory_linear, %eax
        shrl    $4, %eax
        addw    $2 * PAGE / 16, %ax     # the first program table
        movl    %ebp, %ebx
        shrl    $10, %ebx
        shlw    $8, %bx                 # 256 paragraphs a table
        addw    %bx, %ax
        movw    %ax, %es
        movl    %ebp, %ebx
        andl    $1023, %ebx
        movl    %edx, %es:(,%ebx,4)
        popl    %eax
        ret

# VCPI: the physical address of linear page EAX (first megabyte) in EDX;
# carry on failure.
vcpi_physical:
        pushl   %ecx
        movl    %eax, %ecx
        shrl    $12, %ecx
        movw    $0xDE06, %ax
        int     $0x67
        popl    %ecx
        testb   %ah, %ah
        jz      1f
        stc
        ret
1:      clc
        ret

# Carry set when an EMS driver answers the VCPI presence call.
vcpi_present:
        xorw    %ax, %ax
        movw    %ax, %es
        movw    %es:0x67 * 4 + 2, %es   # the driver's segment
        movw    $0x0A, %di
        movw    $emm_name, %si
        movw    $8, %cx
        repe cmpsb
        jne     1f
        movw    $0xDE00, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     1f
        stc
        ret
1:      clc
        ret

# Pages for EAX bytes, rounded up.
pages_of:
        addl    $PAGE - 1, %eax
        shrl    $12, %eax
        ret

# The base EBX into the descriptor at gdt+SI.
set_base:
        movw    %bx, gdt + 2(%si)
        pushl   %ebx
        shrl    $16, %ebx
        movb    %bl, gdt + 4(%si)
        movb    %bh, gdt + 7(%si)
        popl    %ebx
        ret

# Every IDT gate to its vector's stub in the loader.
fill_idt:
        movw    $idt, %di
        movw    $vector_stubs, %ax
        movw    $256, %cx
1:      movw    %ax, 0(%di)
        movw    $SEL_LCODE32, 2(%di)
        movw    $0x8E00, 4(%di)          # present 32-bit interrupt gate
        movw    $0, 6(%di)
        addw    $8, %di
        addw    $8, %ax
        loop    1b
        ret

# A message (DX) before the program's memory was taken; then the end.
fail:
        movb    $EXIT_CANNOT_RUN, exit_code
        jmp     fail_print
fail_memory:
        movb    $EXIT_NO_MEMORY, exit_code
fail_print:
        movw    %dx, exit_message
        jmp     rm_exit

# --- real mode: the end -----------------------------------------------------
rm_exit:
        pushw   %cs
        popw    %ds
        sti
        movw    exit_message, %dx
        testw   %dx, %dx
        jz      1f
        movb    $0x09, %ah
        int     $0x21
1:      cmpb    $MODE_VCPI, mode
        jne     3f
        # Every page the program had back to the server.
        xorl    %ebp, %ebp
2:      cmpl    pages_mapped, %ebp
        jae     5f
        call    get_program_pte
        testb   $1, %dl
        jz      21f
        andw    $~(PAGE - 1), %dx
        movw    $0xDE05, %ax
        int     $0x67
21:     incl    %ebp
        jmp     2b
3:      cmpb    $0, a20_switched
        je      31f
        movw    $0x2400, %ax            # A20 off again, as it was
        int     $0x15
        jnc     31f
        inb     $0x92, %al
        andb    $0xFC, %al
        outb    %al, $0x92
31:     cmpb    $2, xms_allocated
        jb      4f
        movb    $0x0D, %ah              # unlock
        movw    xms_handle, %dx
        lcallw  *xms_entry
        movb    $0x04, %ah              # A20 as it was
        lcallw  *xms_entry
4:      cmpb    $1, xms_allocated
        jb      5f
        movb    $0x0A, %ah              # free
        movw    xms_handle, %dx
        lcallw  *xms_entry
5:      movw    file_handle, %bx
        testw   %bx, %bx
        jz      6f
        movb    $0x3E, %ah
        int     $0x21
6:      movb    exit_code, %al
        movb    $0x4C, %ah
        int     $0x21

# The table entry of program page EBP into EDX.
get_program_pte:
        pushl   %eax
        pushl   %ebx
        movl    directory_linear, %eax
        shrl    $4, %eax
        addw    $2 * PAGE / 16, %ax
        movl    %ebp, %ebx
        shrl    $10, %ebx
        shlw    $8, %bx
        addw    %bx, %ax
        movw    %ax, %es
        movl    %ebp, %ebx
        andl    $1023, %ebx
        movl    %es:(,%ebx,4), %edx
        popl    %ebx
        popl    %eax
        ret

# --- real mode: interrupts the loader keeps ---------------------------------
rm_break:
        incb    %cs:break_count
        iret
rm_critical:
        movb    $3, %al                 # fail the call
        iret

# --- real mode: hardware interrupts the program serves in protected mode ----
# The vector of a hooked IRQ points at entry n in real mode: the interrupt
# goes up to the program's protected-mode entry n (irq_entries), which sends
# the end-of-interrupt, and comes back. It may come in the middle of a
# real-mode call for the program, whose state is kept on the interrupted
# stack meanwhile.
        .p2align 3, 0xCC
rm_up_entries:
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
        .p2align 3, 0xCC
        pushw   $\n
        jmp     rm_up_common
        .endr

rm_up_common:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushw   %cs
        popw    %ds
        pushl   saved_esp
        pushw   saved_ss
        pushw   rm_target
        pushl   pm_target
        movw    %sp, %bp
        movw    52(%bp), %ax            # the entry's number
        movb    %al, up_index
        movw    %ss, up_saved_ss
        movw    %sp, up_saved_sp
        movl    $pm_up, pm_target
        jmp     enter_pm

rm_up_return:
        movw    up_saved_ss, %ss
        movw    up_saved_sp, %sp
        popl    pm_target
        popw    rm_target
        popw    saved_ss
        popl    saved_esp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        addw    $2, %sp
        iret

# --- real mode: the protected-mode program's requests -----------------------
# A software interrupt with the interface record's registers.
rm_call:
        movb    call_number, %al
        movb    %al, .Lrm_call_number
        jmp     1f
1:      pushw   call_registers + 14     # ds
        movw    call_registers + 0, %ax
        movw    call_registers + 4, %cx
        movw    call_registers + 6, %dx
        movw    call_registers + 8, %si
        movw    call_registers + 10, %di
        movw    call_registers + 12, %bp
        movw    call_registers + 16, %es
        movw    call_registers + 2, %bx
        popw    %ds
        sti
        .byte   0xCD
.Lrm_call_number:
        .byte   0
        cli
        pushf
        pushw   %bp
        pushw   %ds
        pushw   %bx
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %ax, call_registers + 0
        movw    %cx, call_registers + 4
        movw    %dx, call_registers + 6
        movw    %si, call_registers + 8
        movw    %di, call_registers + 10
        movw    %es, call_registers + 16
        popw    call_registers + 2
        popw    call_registers + 14
        popw    call_registers + 12
        popw    call_registers + 18
        jmp     enter_pm

# A hardware interrupt that came in protected mode, to its real-mode
# handler (which sends the end-of-interrupt).
rm_reflect:
        movb    reflect_number, %al
        movb    %al, .Lrm_reflect_number
        jmp     1f
1:      .byte   0xCD
.Lrm_reflect_number:
        .byte   0
        cli
        jmp     enter_pm

# A processor exception with no hook: reported, then the end.
rm_fault:
        pushw   %cs
        popw    %ds
        movb    fault_vector, %al
        movw    $msg_fault_vector, %di
        movw    $2, %cx
        call    hex_digits
        movl    fault_address, %eax
        movw    $msg_fault_address, %di
        movw    $8, %cx
        call    hex_digits
        movw    $msg_fault, exit_message
        movb    $EXIT_FAULT, exit_code
        jmp     rm_exit

# CX hex digits of EAX at DI, the last digit first from the right.
hex_digits:
        addw    %cx, %di
1:      decw    %di
        movb    %al, %bl
        andb    $0x0F, %bl
        addb    $'0', %bl
        cmpb    $'9', %bl
        jbe     2f
        addb    $'A' - '9' - 1, %bl
2:      movb    %bl, (%di)
        shrl    $4, %eax
        loop    1b
        ret

# --- switching --------------------------------------------------------------
# Real or virtual-8086 mode to protected mode, continuing at pm_target.
enter_pm:
        cli
        pushw   %cs
        popw    %ds
        cmpb    $MODE_VCPI, mode
        jne     1f
        andb    $~0x02, gdt + SEL_TSS + 5   # the TSS available again
        movl    vcpi_switch_linear, %esi
        movw    $0xDE0C, %ax
        int     $0x67
1:      lgdtl   gdtr
        lidtl   pm_idtr
        movl    cr3_value, %eax
        movl    %eax, %cr3
        movl    %cr0, %eax
        orl     $0x80000001, %eax
        movl    %eax, %cr0
        ljmpl   $SEL_LCODE32, $pm_landing

        .section .text32, "ax"
        .code32
pm_landing:
        movw    $SEL_LDATA, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movl    $switch_stack_top, %esp
        # Real-mode code may leave any flag bits set; with NT (nested task)
        # set, the next IRET in protected mode would be a task switch.
        pushl   $0x00000002
        popfl
        movw    $SEL_FLAT_DATA, %ax
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        cld
        jmp     *pm_target

# Protected mode to real or virtual-8086 mode, continuing at rm_target with
# the loader's real-mode stack. DS is the loader's, interrupts are off.
enter_real:
        cmpb    $MODE_VCPI, mode
        jne     1f
        # The server takes an IRET frame for V86 mode on a stack in the
        # first megabyte.
        movw    $SEL_LDATA, %ax
        movw    %ax, %ss
        movl    $switch_stack_top, %esp
        movzwl  loader_segment, %eax
        pushl   %eax                    # gs
        pushl   %eax                    # fs
        pushl   %eax                    # ds
        pushl   %eax                    # es
        pushl   %eax                    # ss
        pushl   $rm_stack_top           # esp
        pushl   $0x00023002             # eflags: VM, IOPL 3
        pushl   %eax                    # cs
        pushl   $real_landing           # eip
        movw    $SEL_FLAT_DATA, %ax
        movw    %ax, %ds
        movl    $0xDE0C, %eax
        lcall   *%cs:vcpi_entry
1:      ljmp    $SEL_LCODE16, $raw_down

        .text
        .code16
raw_down:
        movw    $SEL_LDATA16, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        movw    %ax, %ss
        movl    $rm_stack_top, %esp
        movl    %cr0, %eax
        andl    $0x7FFFFFFE, %eax
        movl    %eax, %cr0
        # A far jump with the loader's segment written in at the start:
        # the real-mode stack may hold a pending call's frame at its top.
        .byte   0xEA
        .word   raw_real
.Lraw_real_segment:
        .word   0
raw_real:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        movw    %ax, %ss
        lidtl   rm_idtr
real_landing:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        jmp     *rm_target

# --- protected mode ---------------------------------------------------------
        .section .text32, "ax"
        .code32
# Far entry: the software interrupt call_number with call_registers in real
# mode. The caller's registers are kept, its interrupt flag too.
pm_call:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ds
        pushl   %es
        pushl   %fs
        pushl   %gs
        pushfl
        cli
        movw    $SEL_LDATA, %ax
        movw    %ax, %ds
        movl    %esp, saved_esp
        movw    %ss, saved_ss
        movw    $rm_call, rm_target
        movl    $pm_call_return, pm_target
        jmp     enter_real
pm_call_return:
        lssl    saved_esp, %esp
        popfl
        popl    %gs
        popl    %fs
        popl    %es
        popl    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        lret

# Up from real mode: the program's IRQ entry called as an interrupt would
# enter it, on a stack of its own in the first megabyte, with flat segments.
pm_up:
        movzbl  up_index, %eax
        movl    irq_entries(,%eax,4), %eax
        movl    %eax, up_call
        movl    loader_linear, %eax
        addl    $up_stack_top, %eax
        movw    $SEL_FLAT_DATA, %dx
        movw    %dx, %ss
        movl    %eax, %esp
        movw    %dx, %ds
        pushfl
        lcall   *%cs:up_call
        cli
        movw    $SEL_LDATA, %ax
        movw    %ax, %ds
        movw    $rm_up_return, rm_target
        jmp     enter_real

# Far entry: the end of the program, AL the exit code.
pm_exit:
        cli
        movw    $SEL_LDATA, %dx
        movw    %dx, %ds
        movb    %al, exit_code
        movw    $rm_exit, rm_target
        jmp     enter_real

# Every vector's stub pushes its number; the common part tells hardware
# interrupts (the controller has them in service) from exceptions.
        .p2align 3, 0x90
vector_stubs:
        .set    vector, 0
        .rept   256
        .p2align 3, 0x90
        .byte   0x6A, vector            # push imm8
        jmp     vector_common
        .set    vector, vector + 1
        .endr

vector_common:
        pushl   %eax
        pushl   %ecx
        pushl   %ds
        movw    $SEL_LDATA, %ax
        movw    %ax, %ds
        movzbl  12(%esp), %ecx
        movl    %ecx, 12(%esp)
        movl    %ecx, %eax
        subb    pic_master_base, %al
        cmpb    $8, %al
        jb      master_range
        movl    %ecx, %eax
        subb    pic_slave_base, %al
        cmpb    $8, %al
        jb      slave_range
        cmpb    $2, %cl                 # NMI
        je      reflect
        cmpb    $0x10, %cl              # past the exceptions this program can raise
        jae     software_interrupt
        jmp     exception
master_range:
        movzbl  %al, %ecx
        movb    $0x0B, %al              # read the in-service register
        outb    %al, $0x20
        inb     $0x20, %al
        movb    %al, %ah
        movb    $0x0A, %al              # and back to the request register
        outb    %al, $0x20
        addb    $8, %cl
        btw     %cx, %ax
        jc      9f
        cmpb    $7 + 8, %cl
        je      spurious
        movl    12(%esp), %ecx
        jmp     exception
9:      jmp     reflect
slave_range:
        movzbl  %al, %ecx
        movb    $0x0B, %al
        outb    %al, $0xA0
        inb     $0xA0, %al
        movb    %al, %ah
        movb    $0x0A, %al
        outb    %al, $0xA0
        addb    $8, %cl
        btw     %cx, %ax
        jc      9b
        cmpb    $7 + 8, %cl
        jne     spurious
        movb    $0x20, %al              # a spurious IRQ 15 is in service at the first
        outb    %al, $0x20
spurious:
        popl    %ds
        popl    %ecx
        popl    %eax
        addl    $4, %esp
        iret

reflect:
        popl    %ds
        popl    %ecx
        popl    %eax
        pushal
        pushl   %ds
        pushl   %es
        pushl   %fs
        pushl   %gs
        movw    $SEL_LDATA, %ax
        movw    %ax, %ds
        movb    48(%esp), %al
        movb    %al, reflect_number
        movl    %esp, saved_esp
        movw    %ss, saved_ss
        movw    $rm_reflect, rm_target
        movl    $pm_reflect_return, pm_target
        jmp     enter_real
pm_reflect_return:
        lssl    saved_esp, %esp
        popl    %gs
        popl    %fs
        popl    %es
        popl    %ds
        popal
        addl    $4, %esp
        iret

# INT n in protected mode for a vector no exception or IRQ uses: the same
# interrupt in real mode with the general registers' low halves in and out,
# and the status flags back.
software_interrupt:
        popl    %ds
        popl    %ecx
        popl    %eax
        pushal
        pushl   %ds
        pushl   %es
        pushl   %fs
        pushl   %gs
        movw    $SEL_LDATA, %ax
        movw    %ax, %ds
        movb    48(%esp), %al
        movb    %al, call_number
        movw    44(%esp), %ax
        movw    %ax, call_registers + 0
        movw    32(%esp), %ax
        movw    %ax, call_registers + 2
        movw    40(%esp), %ax
        movw    %ax, call_registers + 4
        movw    36(%esp), %ax
        movw    %ax, call_registers + 6
        movw    20(%esp), %ax
        movw    %ax, call_registers + 8
        movw    16(%esp), %ax
        movw    %ax, call_registers + 10
        movw    24(%esp), %ax
        movw    %ax, call_registers + 12
        movw    transfer_segment, %ax
        movw    %ax, call_registers + 14
        movw    %ax, call_registers + 16
        movl    %esp, saved_esp
        movw    %ss, saved_ss
        movw    $rm_call, rm_target
        movl    $pm_software_return, pm_target
        jmp     enter_real
pm_software_return:
        lssl    saved_esp, %esp
        movw    call_registers + 0, %ax
        movw    %ax, 44(%esp)
        movw    call_registers + 2, %ax
        movw    %ax, 32(%esp)
        movw    call_registers + 4, %ax
        movw    %ax, 40(%esp)
        movw    call_registers + 6, %ax
        movw    %ax, 36(%esp)
        movw    call_registers + 8, %ax
        movw    %ax, 20(%esp)
        movw    call_registers + 10, %ax
        movw    %ax, 16(%esp)
        movw    call_registers + 12, %ax
        movw    %ax, 24(%esp)
        movw    call_registers + 18, %ax
        andw    $STATUS_FLAGS, %ax
        andw    $~STATUS_FLAGS, 60(%esp)
        orw     %ax, 60(%esp)
        popl    %gs
        popl    %fs
        popl    %es
        popl    %ds
        popal
        addl    $4, %esp
        iret

# An exception: ECX the vector. Those with an error code have the failing
# instruction's address one place further up.
exception:
        leal    16(%esp), %eax
        cmpb    $8, %cl
        je      1f
        cmpb    $17, %cl
        je      1f
        cmpb    $10, %cl
        jb      2f
        cmpb    $14, %cl
        ja      2f
1:      addl    $4, %eax
2:      movl    %ss:(%eax), %edx        # eip
        cmpl    $0, fault_hook
        je      3f
        # The program's hook: EAX the vector, EDX the address, on its own
        # segments; it does not return.
        pushl   $SEL_FLAT_CODE
        pushl   fault_hook
        movl    $0, fault_hook          # a fault inside the hook is reported
        movl    %ecx, %eax
        movw    $SEL_FLAT_DATA, %cx
        movw    %cx, %ds
        movw    %cx, %es
        movw    %cx, %fs
        movw    %cx, %gs
        lret
3:      movb    %cl, fault_vector
        movl    %edx, fault_address
        cli
        movw    $rm_fault, rm_target
        jmp     enter_real

# In protected mode for the first time: the image read in through the
# transfer buffer, the rest of its memory zeroed, then the program started.
pm_load:
        movl    $pm_stack_top, %esp
        movl    $PROGRAM_BASE, %edi
        movl    image_header + 8, %ebx  # bytes to read
1:      testl   %ebx, %ebx
        jz      3f
        movl    $TRANSFER_SIZE, %ecx
        cmpl    %ecx, %ebx
        jae     2f
        movl    %ebx, %ecx
2:      pushl   %ecx
        movb    $0x21, call_number
        movw    $0x3F00, call_registers + 0
        movw    file_handle, %ax
        movw    %ax, call_registers + 2
        movw    %cx, call_registers + 4
        movw    $0, call_registers + 6
        movw    transfer_segment, %ax
        movw    %ax, call_registers + 14
        pushl   %cs
        call    pm_call
        popl    %ecx
        testb   $1, call_registers + 18
        jnz     load_failed
        cmpw    call_registers + 0, %cx
        jne     load_failed
        movl    $transfer, %esi
        subl    %ecx, %ebx
        rep movsb
        jmp     1b
3:      # bss: zero up to the end of the image's pages.
        movl    image_pages, %ecx
        shll    $12, %ecx
        addl    $PROGRAM_BASE, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        rep stosb
        # The program's segments and stack; EBX the interface.
        movw    $SEL_FLAT_DATA, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        movw    %ax, %ss
        movl    %cs:stack_top, %esp
        movl    %cs:loader_linear, %ebx
        addl    $interface, %ebx
        sti
        ljmpl   *%cs:program_entry

load_failed:
        movw    $msg_read, exit_message
        movb    $EXIT_CANNOT_RUN, exit_code
        movw    $rm_exit, rm_target
        cli
        jmp     enter_real

# --- data ---------------------------------------------------------------------
        .data
# --- the interface record, its layout mirrored in dos32_platform.h ----------
        .globl  interface
interface:
        .long   pm_call                 # 0 far entry: real-mode interrupt
        .word   SEL_LCODE32             # 4
psp_segment:
        .word   0                       # 6
        .long   pm_exit                 # 8 far entry: end (AL exit code)
transfer_linear:
        .long   0                       # 12
transfer_segment:
        .word   0                       # 16
        .word   TRANSFER_SIZE           # 18
idt_linear:
        .long   0                       # 20
heap_start:
        .long   0                       # 24
heap_end:
        .long   0                       # 28
fault_hook:
        .long   0                       # 32 flat offset, 0: the loader reports
mode:
        .byte   0                       # 36
break_count:
        .byte   0                       # 37
        .word   SEL_FLAT_CODE           # 38
call_registers:                         # 40 ax bx cx dx si di bp ds es flags
        .space  20
call_number:
        .byte   0                       # 60
        .byte   0
loader_segment:
        .word   0                       # 62
pic_master_base:
        .byte   0x08                    # 64
pic_slave_base:
        .byte   0x70                    # 65
        .word   rm_up_entries           # 66 real-mode IRQ entries, 8 bytes apart
irq_entries:
        .space  32                      # 68 the program's protected-mode IRQ entries

        .p2align 3
gdt:
        .quad   0
        .quad   0x00CF9A000000FFFF      # flat code, 32-bit
        .quad   0x00CF92000000FFFF      # flat data
        .quad   0x00409A000000FFFF      # loader code, 32-bit
        .quad   0x004092000000FFFF      # loader data, 32-bit stack
        .quad   0x00009A000000FFFF      # loader code, 16-bit
        .quad   0x000092000000FFFF      # loader data, real-mode limits
        .quad   0x0000890000000067      # TSS
        .quad   0, 0, 0                 # the VCPI server's three
gdtr:
        .word   GDT_SIZE - 1
        .long   gdt
pm_idtr:
        .word   256 * 8 - 1
        .long   idt
rm_idtr:
        .word   0x3FF
        .long   0

        .p2align 2
vcpi_switch:
cr3_value:
        .long   0
vcpi_gdtr:
        .long   0
vcpi_idtr:
        .long   0
        .word   0                       # LDTR
        .word   SEL_TSS                 # TR
        .long   pm_landing
        .word   SEL_LCODE32

vcpi_entry:
        .long   0
        .word   0
up_call:
        .long   0
        .word   SEL_FLAT_CODE
program_entry:
        .long   0
        .word   SEL_FLAT_CODE

emm_name:
        .ascii  "EMMXXXX0"
msg_no_386:
        .ascii  "This door needs an 80386 or later processor.\r\n$"
msg_dpmi:
        .ascii  "This door cannot run under a DPMI host (such as a Windows DOS box): start it from plain DOS,\r\n"
        .ascii  "with or without an EMS manager.\r\n$"
msg_v86:
        .ascii  "This door cannot enter protected mode: the processor is in virtual-8086 mode and no VCPI\r\n"
        .ascii  "server answers.\r\n$"
msg_no_memory:
        .ascii  "Not enough memory for this door.\r\n$"
msg_read:
        .ascii  "Cannot read this door's program file.\r\n$"
msg_fault:
        .ascii  "Processor exception "
msg_fault_vector:
        .ascii  "00h at "
msg_fault_address:
        .ascii  "00000000h.\r\n$"

        .section .bss
        .p2align 4
bss_start:
loader_linear:          .long 0
vcpi_switch_linear:     .long 0
directory_linear:       .long 0
table_count:            .long 0
image_offset:           .long 0
image_pages:            .long 0
stack_pages:            .long 0
pages_needed:           .long 0
pages_wanted:           .long 0
pages_mapped:           .long 0
stack_top:              .long 0
xms_physical:           .long 0
xms_entry:              .long 0
saved_esp:              .long 0
saved_ss:               .word 0
pm_target:              .long 0
fault_address:          .long 0
rm_target:              .word 0
exit_message:           .word 0
file_handle:            .word 0
xms_handle:             .word 0
xms_allocated:          .byte 0
a20_switched:           .byte 0
exit_code:              .byte 0
fault_vector:           .byte 0
reflect_number:         .byte 0
up_index:               .byte 0
up_saved_ss:            .word 0
up_saved_sp:            .word 0
        .p2align 4
image_header:           .space 32
        .p2align 4
tss:                    .space 104
        .p2align 3
idt:                    .space 256 * 8
        .p2align 4
                        .space 256
switch_stack_top:
                        .space 1024
pm_stack_top:
                        .space 3072
rm_stack_top:
                        .space 2048
up_stack_top:
        .p2align 4
transfer:               .space TRANSFER_SIZE
loader_end:

        .section .note.GNU-stack, "", @progbits
