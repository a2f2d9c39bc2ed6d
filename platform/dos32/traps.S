# The run time's jump back to its exit chain, as on real-mode DOS: a trap
# records the registers C++ code keeps across calls and the place to resume;
# a halt, a run-time error or a processor exception resumes there. Arguments
# come in EAX, EDX and ECX (-mregparm=3).
        .text

# int dos32_set_trap(Dos32Trap* trap): 0 when called, 1 when resumed.
        .globl  dos32_set_trap
dos32_set_trap:
        movl    %ebx, 0(%eax)
        movl    %esi, 4(%eax)
        movl    %edi, 8(%eax)
        movl    %ebp, 12(%eax)
        leal    4(%esp), %ecx
        movl    %ecx, 16(%eax)
        movl    (%esp), %ecx
        movl    %ecx, 20(%eax)
        xorl    %eax, %eax
        ret

# void dos32_jump_to_trap(Dos32Trap* trap)
        .globl  dos32_jump_to_trap
dos32_jump_to_trap:
        movl    0(%eax), %ebx
        movl    4(%eax), %esi
        movl    8(%eax), %edi
        movl    12(%eax), %ebp
        movl    16(%eax), %esp
        movl    20(%eax), %ecx
        movl    $1, %eax
        cld
        jmp     *%ecx

# A processor exception, from the loader: EAX the vector, EDX the failing
# instruction, interrupts off, the stack the one the program had.
        .globl  dos32_fault_entry
dos32_fault_entry:
        sti
        cld
        call    Dos32Fault

        .section .note.GNU-stack, "", @progbits
