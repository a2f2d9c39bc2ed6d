#!/usr/bin/env python3
"""Writes the bulk of the big test door: 160 KiB of initialised tables and
about 2000 small functions (some 100 KiB of 32-bit code), and, worked out
here independently of the door, what the door must show for them.

The door sums the table's words and runs a value through every function in
turn; both with 32-bit wrap-around, so the figures are the same on every
build that runs them correctly.

usage: make_big_door.py SOURCE EXPECTED
"""
import os
import sys

TABLE_WORDS = 40960      # 160 KiB
FUNCTIONS = 2000
MASK = 0xFFFFFFFF


def lcg(seed):
    while True:
        seed = (seed * 1664525 + 1013904223) & MASK
        yield seed


def main():
    source, expected = sys.argv[1:3]
    numbers = lcg(20270102)
    table = [next(numbers) for _ in range(TABLE_WORDS)]
    steps = [(next(numbers) | 1, next(numbers), next(numbers) % 31 + 1, next(numbers)) for _ in range(FUNCTIONS)]
    # Written beside and renamed into place, so a compiler never reads half a file.
    with open(source + ".part", "w") as out:
        out.write("// Made by make_big_door.py: the big test door's tables and steps.\n")
        out.write('#include "big_door.h"\n\n')
        out.write("extern const uint32_t kBigTable[%d] = {\n" % TABLE_WORDS)
        for i in range(0, TABLE_WORDS, 8):
            out.write("    " + ", ".join("0x%08Xu" % v for v in table[i:i + 8]) + ",\n")
        out.write("};\n\n")
        for n, (mul, add, rot, xor) in enumerate(steps):
            out.write("static uint32_t Step%d(uint32_t x) {\n" % n)
            out.write("  x = x * 0x%08Xu + 0x%08Xu;\n" % (mul, add))
            out.write("  x = (x << %d) | (x >> %d);\n" % (rot, 32 - rot))
            out.write("  x ^= 0x%08Xu;\n" % xor)
            out.write("  x += (x >> 7) ^ 0x%08Xu;\n" % ((mul ^ add) & MASK))
            out.write("  return x * 0x%08Xu;\n}\n" % ((xor | 1) & MASK))
        out.write("\nextern const BigStep kBigSteps[%d] = {\n" % FUNCTIONS)
        for n in range(FUNCTIONS):
            out.write("    Step%d,\n" % n)
        out.write("};\n")
    os.replace(source + ".part", source)
    table_sum = sum(table) & MASK
    x = 1
    for mul, add, rot, xor in steps:
        x = (x * mul + add) & MASK
        x = ((x << rot) | (x >> (32 - rot))) & MASK
        x ^= xor
        x = (x + ((x >> 7) ^ ((mul ^ add) & MASK))) & MASK
        x = (x * (xor | 1)) & MASK
    with open(expected + ".part", "w") as out:
        deep = sum((d + d % 16 * 64) & 0xFF for d in range(200))
        out.write("Tables %08X\nSteps %08X\nDeep %08X\n" % (table_sum, x, deep))
    os.replace(expected + ".part", expected)
    return 0


if __name__ == "__main__":
    sys.exit(main())
