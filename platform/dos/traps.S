# The run time's jump back to its exit chain: a trap records the registers
# the C++ code keeps across calls and the place to resume; a halt, a
# run-time error, a division by zero or Ctrl-Break resumes there.
# Calls from C++ code push 32-bit return addresses (it is compiled as
# 32-bit code with operand-size prefixes) and pass the first three
# arguments in EAX, EDX and ECX (-mregparm=3).
        .code16
        .text

# int dos_set_trap(DosTrap* trap): 0 when called, 1 when resumed;
# void dos_jump_to_trap(DosTrap* trap).
#include "platform/dos/trap_functions.inc"
        TRAP_FUNCTIONS dos_set_trap, dos_jump_to_trap

# Interrupt 0: a division by zero or a quotient too large. The processor
# pushed FLAGS, CS and IP of the failing instruction; the segment registers
# are made the program's again and DosDivideError(ip, cs) takes over.
        .globl  dos_divide_error_entry
dos_divide_error_entry:
        popw    %cx
        popw    %dx
        popw    %ax
        movw    %cs:dos_data_segment, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movzwl  %sp, %esp
        sti
        cld
        movzwl  %cx, %eax
        movzwl  %dx, %edx
        calll   DosDivideError

# Interrupt 23h: Ctrl-C or Ctrl-Break seen by DOS. DOS calls it with the
# program's registers as they were at the DOS call; DosBreak ends the
# program through the exit chain instead of letting DOS end it without one.
        .globl  dos_break_entry
dos_break_entry:
        movw    %cs:dos_data_segment, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movzwl  %sp, %esp
        sti
        cld
        calll   DosBreak

# Interrupt 24h: a critical error (drive not ready, write-protected disk).
# Instead of DOS's Abort, Retry, Fail prompt, whose Abort would end the
# program without its exit steps (the node files not written back, interrupt
# 0 left pointing into freed memory), the DOS call fails and its error number
# becomes the I/O result.
        .globl  dos_critical_error_entry
dos_critical_error_entry:
        movb    $3, %al
        iret

        .section .note.GNU-stack, "", @progbits
