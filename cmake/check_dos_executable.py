#!/usr/bin/env python3
"""Checks a linked DOS program and reports its sizes.

Disassembles the code section of the ELF image and fails on any instruction
the chosen processor lacks (the 80386: its integer instructions, no floating
point, nothing from later processors), then writes the sizes of code, data
and stack, read from the link's own symbols, to a small report: the
file on disk (the image as linked, or packed), the image, code, data, bss,
stack.

usage: check_dos_executable.py ELF IMAGE COM REPORT
       check_dos_executable.py --instructions ELF [SECTION MODE]

MODE is the code's mode as objdump names it: i8086 for real-mode code (the
default, with section .text), i386 for 32-bit protected-mode code.
"""
import re
import subprocess
import sys

# Every 80386 integer instruction, as objdump names them in Intel syntax,
# with the forms it uses for the operand sizes.
I386 = set("""
aaa aad aam aas adc add and arpl bound bsf bsr bt btc btr bts
call callw calld lcall cbw cwde cwd cdq clc cld cli clts cmc cmp
cmps cmpsb cmpsw cmpsd daa das dec div enter enterw hlt idiv imul in inc
ins insb insw insd int int3 into iret iretw iretd jmpd
ja jae jb jbe je jg jge jl jle jne jno jnp jns jo jp js jcxz jecxz jmp jmpw ljmp
lahf lar lds lea leave leavew leaved les lfs lgdt lgdtw lgdtd lgs lidt lidtw lidtd lldt lmsw lods lodsb lodsw lodsd
loop loopw loopd loope loopne lsl lss ltr
mov movs movsb movsw movsd movsx movzx mul neg nop not or out
outs outsb outsw outsd pop popa popaw popad popf popfw popfd
push pushw pushd pusha pushaw pushad pushf pushfw pushfd
rcl rcr ret retw retd retf retfw retfd lret lretw lretd rol ror sahf sal sar sbb
scas scasb scasw scasd
seta setae setb setbe sete setg setge setl setle setne setno setnp setns seto setp sets
sgdt shl shld shr shrd sidt sldt smsw stc std sti stos stosb stosw stosd str sub
test verr verw wait fwait xchg xlat xlatb xor
""".split())

PREFIXES = {"addr32", "addr16", "data16", "data32", "rep", "repz", "repe", "repnz", "repne",
            "lock", "cs", "ds", "es", "fs", "gs", "ss", "bnd", "notrack"}


def disassemble(elf, section, mode):
    out = subprocess.run(["objdump", "-d", "-j", section, "-m", mode, "-M", "intel",
                          "--no-show-raw-insn", elf], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\s+(.*)$", line)
        if not m:
            continue
        words = m.group(2).split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if words:
            yield m.group(1), words[0], m.group(2)


def symbols(elf):
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def check_instructions(elf, section=".text", mode="i8086"):
    bad = [(a, mnemonic, text) for a, mnemonic, text in disassemble(elf, section, mode) if mnemonic not in I386]
    for address, _, text in bad[:40]:
        print(f"{elf}: {address}: not an 80386 instruction: {text}", file=sys.stderr)
    if bad:
        print(f"{elf}: {len(bad)} instructions the 80386 lacks", file=sys.stderr)
    return not bad


def main():
    if sys.argv[1] == "--instructions":
        return 0 if check_instructions(*sys.argv[2:5]) else 1
    elf, image, com, report = sys.argv[1:5]
    if not check_instructions(elf):
        return 1
    sym = symbols(elf)
    with open(image, "rb") as f:
        image_size = len(f.read())
    with open(com, "rb") as f:
        file_size = len(f.read())
    data = sym["__bss_start"]
    bss = sym["__bss_end"] - sym["__bss_start"]
    sizes = {
        "file": file_size,
        "image": image_size,
        "code": sym["__code_size"],
        "data": data,
        "bss": bss,
        "stack": sym["__stack_size"],
        "heap_max": 0xFFF0 - sym["__stack_size"] - sym["__bss_end"],
    }
    with open(report, "w") as f:
        for key, value in sizes.items():
            f.write(f"{key} {value}\n")
    name = com.rsplit("/", 1)[-1]
    print(f"{name}: {file_size} bytes on disk, image {image_size}; code {sizes['code']}, data {data} + bss {bss}, "
          f"stack {sizes['stack']}, heap up to {sizes['heap_max']}")
    if file_size >= 48 * 1024:
        print(f"{name}: warning: over 48 KiB on disk", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
