# The run time's jump back to its exit chain, as on real-mode DOS: a trap
# records the registers C++ code keeps across calls and the place to resume;
# a halt, a run-time error or a processor exception resumes there. Arguments
# come in EAX, EDX and ECX (-mregparm=3).
        .text

# int dos32_set_trap(Dos32Trap* trap): 0 when called, 1 when resumed;
# void dos32_jump_to_trap(Dos32Trap* trap).
#include "platform/dos/trap_functions.inc"
        TRAP_FUNCTIONS dos32_set_trap, dos32_jump_to_trap

# A processor exception, from the loader: EAX the vector, EDX the failing
# instruction, interrupts off, the stack the one the program had.
        .globl  dos32_fault_entry
dos32_fault_entry:
        sti
        cld
        call    Dos32Fault

        .section .note.GNU-stack, "", @progbits
