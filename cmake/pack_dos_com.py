#!/usr/bin/env python3
"""Packs a .COM program, when it must: the unpacking stub, then the program
compressed.

A program image under 48 KiB is stored as it is: DOS loads it in one read,
and unpacking costs instructions at every start (DROPSHIM packed whole,
about 57,000 in DOSBox at fixed cycles, near a local conversion's own). An
image of 48 KiB or more is packed only as far as it must be to come under
48 KiB: the longest matches first, so the stub has the fewest runs to make. With --always the image is packed whole (the shortest matches
worth a run).

The stub (platform/dos/unpack_stub.S, assembled to a flat binary at 100h)
starts with a jump over a word this script fills in: the size of stub and
packed data together.

The packed form is a series of runs, each a little-endian word with the
count of literal bytes, those bytes, then a word with the length of a match
(0 ends the data) and a word with its distance back; a match is copied byte
by byte from the output, so it may overlap the bytes it produces.

usage: pack_dos_com.py [--always] STUB.BIN PROGRAM.COM PACKED.COM
"""
import sys

# Images from this size on are packed (the goal for a file on disk is under
# 48 KiB).
STORED_LIMIT = 48 * 1024
# The shortest match worth a run: a run costs six bytes and a dozen
# instructions.
SHORTEST_MATCH = 8
# Shortest matches tried, fewest runs first, when the image must come under
# the limit.
MATCH_FLOORS = (512, 256, 128, 64, 32, 16, SHORTEST_MATCH)
KEY = 4
CHAIN = 256


def compress(data, shortest):
    """Greedy: at each position the longest earlier match of at least
    `shortest` bytes, else a literal byte."""
    out = bytearray()
    heads = {}
    literals = bytearray()
    i, n = 0, len(data)

    def note(start, end):
        for k in range(start, min(end, n - KEY + 1)):
            heads.setdefault(bytes(data[k:k + KEY]), []).append(k)

    while i < n:
        best_len, best_dist = 0, 0
        for j in reversed(heads.get(bytes(data[i:i + KEY]), [])[-CHAIN:]):
            length = 0
            while i + length < n and length < 0xFFFF and data[j + length] == data[i + length]:
                length += 1
            if length > best_len:
                best_len, best_dist = length, i - j
        if best_len >= shortest:
            out += len(literals).to_bytes(2, "little") + literals
            out += best_len.to_bytes(2, "little") + best_dist.to_bytes(2, "little")
            literals = bytearray()
            note(i, i + best_len)
            i += best_len
        else:
            literals.append(data[i])
            note(i, i + 1)
            i += 1
    out += len(literals).to_bytes(2, "little") + literals + bytes(2)
    return bytes(out)


def decompress(packed):
    out = bytearray()
    i = 0
    while True:
        count = int.from_bytes(packed[i:i + 2], "little")
        out += packed[i + 2:i + 2 + count]
        i += 2 + count
        length = int.from_bytes(packed[i:i + 2], "little")
        if length == 0:
            return bytes(out), i + 2
        dist = int.from_bytes(packed[i + 2:i + 4], "little")
        i += 4
        for _ in range(length):
            out.append(out[-dist])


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
    for shortest in (SHORTEST_MATCH,) if always else MATCH_FLOORS:
        packed = compress(program, shortest)
        if len(stub) + len(packed) < STORED_LIMIT:
            break
    # The unpacker relies on this round trip: check it here, not in DOS.
    if decompress(packed) != (program, len(packed)):
        sys.exit("pack_dos_com.py: packed form does not give the program back")
    total = len(stub) + len(packed)
    # The packed file must fit the .COM limit, and the unpacked program must
    # stay clear of the stack DOS gave the stub at the top of the segment.
    if total > 0xFF00 or 0x100 + len(program) > 0xFF00:
        sys.exit("pack_dos_com.py: too large for a .COM file")
    if stub[0] != 0xEB:
        sys.exit("pack_dos_com.py: the stub does not start with a short jump")
    stub[2:4] = total.to_bytes(2, "little")
    with open(packed_path, "wb") as f:
        f.write(stub + packed)


if __name__ == "__main__":
    main()
