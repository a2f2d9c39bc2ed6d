#!/usr/bin/env python3
"""Puts a 32-bit DOS program together: an MZ header, the real-mode loader as
the load module DOS reads, and the program image after it, which the loader
reads from the file itself.

The load module needs no relocations (the loader uses offsets from its own
segment), so the header has none. DOS gives the loader the memory of its
uninitialised data (loader_end in the loader's link) and all the memory there
is beyond it; the stack starts at rm_stack_top.

usage: make_dos_exe.py LOADER_ELF LOADER_BIN IMAGE EXE
"""
import struct
import subprocess
import sys

HEADER_SIZE = 32  # two paragraphs


def symbols(elf):
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    return {parts[2]: int(parts[0], 16) for parts in (line.split() for line in out.splitlines()) if len(parts) == 3}


def main():
    loader_elf, loader_bin, image_path, exe = sys.argv[1:5]
    sym = symbols(loader_elf)
    with open(loader_bin, "rb") as f:
        loader = f.read()
    with open(image_path, "rb") as f:
        image = f.read()
    if image[:4] != b"G32I":
        print(f"{image_path}: no program image header", file=sys.stderr)
        return 1
    if sym["loader_end"] > 0xFFF0:
        print(f"{loader_elf}: the loader's memory is over 64 KiB", file=sys.stderr)
        return 1
    module_end = HEADER_SIZE + len(loader)
    extra_paragraphs = (sym["loader_end"] - len(loader) + 15) // 16
    header = struct.pack(
        "<2sHHHHHHHHHHHHH",
        b"MZ",
        module_end % 512,              # bytes in the last page
        (module_end + 511) // 512,     # pages
        0,                             # relocations
        HEADER_SIZE // 16,             # header paragraphs
        extra_paragraphs,              # memory needed past the load module
        0xFFFF,                        # memory wanted: all there is
        0,                             # SS, from the load segment
        sym["rm_stack_top"],           # SP
        0,                             # checksum
        0,                             # IP
        0,                             # CS, from the load segment
        0x1C,                          # relocation table offset
        0,                             # overlay
    )
    header += bytes(HEADER_SIZE - len(header))
    with open(exe, "wb") as f:
        f.write(header + loader + image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
