#!/usr/bin/env python3
"""Packs a .COM program, when it must: the unpacking stub, then the program
compressed.

A program image under 48 KiB is stored as it is: DOS loads it in one read,
where unpacking costs more instructions than a local conversion itself
(about 310,000 for a 47 KiB image, measured in DOSBox at fixed cycles). An
image of 48 KiB or more, or any image with --always, is packed. The stub (platform/dos/unpack_stub.S, assembled to a flat binary at 100h)
starts with a jump over two words this script fills in: the size of stub and
compressed data together, and the offset where the compressed data end.

The compressed form is LZSS: a flag byte announces the next eight items, bit
0 first; a set bit is a literal byte, a clear bit a match of two bytes, the
low 12 bits the distance back less one (1..4096) and the high 4 bits the
length less three (3..18), copied byte by byte so that a match may overlap
the bytes it produces.

usage: pack_dos_com.py [--always] STUB.BIN PROGRAM.COM PACKED.COM
"""
import sys

# Images from this size on are packed (the goal for a file on disk is under
# 48 KiB).
STORED_LIMIT = 48 * 1024

MIN_MATCH, MAX_MATCH, WINDOW = 3, 18, 4096
CHAIN = 256


def compress(data):
    out = bytearray()
    heads = {}
    i, n = 0, len(data)
    while i < n:
        flag_at = len(out)
        out.append(0)
        flags = 0
        for bit in range(8):
            if i >= n:
                break
            best_len, best_dist = 0, 0
            key = bytes(data[i:i + MIN_MATCH])
            if len(key) == MIN_MATCH:
                for j in reversed(heads.get(key, [])[-CHAIN:]):
                    if i - j > WINDOW:
                        break
                    length = 0
                    while length < MAX_MATCH and i + length < n and data[j + length] == data[i + length]:
                        length += 1
                    if length > best_len:
                        best_len, best_dist = length, i - j
                        if length == MAX_MATCH:
                            break
            if best_len >= MIN_MATCH:
                word = (best_dist - 1) | ((best_len - MIN_MATCH) << 12)
                out += bytes((word & 0xFF, word >> 8))
                step = best_len
            else:
                flags |= 1 << bit
                out.append(data[i])
                step = 1
            for k in range(i, min(i + step, n - MIN_MATCH + 1)):
                heads.setdefault(bytes(data[k:k + MIN_MATCH]), []).append(k)
            i += step
        out[flag_at] = flags
    return bytes(out)


def decompress(packed, size):
    out = bytearray()
    i = 0
    while i < len(packed):
        flags = packed[i]
        i += 1
        for bit in range(8):
            if i >= len(packed):
                break
            if flags & (1 << bit):
                out.append(packed[i])
                i += 1
            else:
                word = packed[i] | (packed[i + 1] << 8)
                i += 2
                dist, length = (word & 0xFFF) + 1, (word >> 12) + MIN_MATCH
                for _ in range(length):
                    out.append(out[-dist])
    return bytes(out[:size])


def main():
    args = sys.argv[1:]
    always = args[:1] == ["--always"]
    if always:
        args = args[1:]
    stub_path, program_path, packed_path = args
    stub = bytearray(open(stub_path, "rb").read())
    program = open(program_path, "rb").read()
    if not always and len(program) < STORED_LIMIT:
        with open(packed_path, "wb") as f:
            f.write(program)
        return
    packed = compress(program)
    # The unpacker relies on this round trip: check it here, not in DOS.
    if decompress(packed, len(program)) != program:
        sys.exit("pack_dos_com.py: compressed form does not give the program back")
    total = len(stub) + len(packed)
    # The packed file must fit the .COM limit, and the unpacked program must
    # stay clear of the stack DOS gave the stub at the top of the segment.
    if total > 0xFF00 or 0x100 + len(program) > 0xFF00:
        sys.exit("pack_dos_com.py: too large for a .COM file")
    if stub[0] != 0xEB:
        sys.exit("pack_dos_com.py: the stub does not start with a short jump")
    stub[2:4] = total.to_bytes(2, "little")
    stub[4:6] = (0x100 + total).to_bytes(2, "little")
    with open(packed_path, "wb") as f:
        f.write(stub + packed)


if __name__ == "__main__":
    main()
