#!/usr/bin/env bash
# Where a DOS program's instructions go: DROPSHIM linked with the instruction
# profiler (bench/dos_profile.s) runs once in DOSBox with the arguments given
# (default -N1, a local conversion) on the example board, and the counts it
# leaves in C:\PROFILE.BIN are summed by function of the link (TOP lines,
# default 25). Counted: the program's own instructions, each step of a
# repeated string instruction one; not counted: DOS, the BIOS and interrupt
# handlers, and what DOSBox charges for them (port accesses, file transfers).
#
# usage: bench/dos_profile.sh [ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- -N1
scripts/build.sh --target dos_profiled >/dev/null
dos=$PWD/build/dos

. bench/dosbox_common.sh
dosbox_work </dev/null
cp "$dos/PROFILED.COM" "$work/c/PROFILED.COM"
printf '@ECHO OFF\r\nSET PCEXPRESS=C:\\BBS\r\nCD \\DOOR\r\nC:\\PROFILED.COM %s\r\nECHO done>C:\\DONE.TXT\r\n' "$*" \
  >"$work/c/PROFILE.BAT"
dosbox_batch PROFILE >/dev/null 2>&1
[ -f "$work/c/DONE.TXT" ] || { echo "DOSBox did not finish PROFILE.BAT" >&2; exit 1; }
[ -f "$work/c/PROFILE.BIN" ] || { echo "the profiled program left no PROFILE.BIN" >&2; exit 1; }

python3 - "$work/c/PROFILE.BIN" "$dos/PROFILED.elf" "${TOP:-25}" "$*" <<'PY'
import bisect, struct, subprocess, sys
path, elf, top, args = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
counts = struct.unpack("<16384I", open(path, "rb").read())
functions = []
for line in subprocess.run(["nm", "-n", "-C", elf], check=True, capture_output=True, text=True).stdout.splitlines():
    address, kind, name = line.split(" ", 2)
    if kind in "tTwW":
        functions.append((int(address, 16), name))
starts = [address for address, _ in functions]
by_function = {}
for step, count in enumerate(counts):
    if count:
        # A four-byte step is counted to the function that holds its last byte.
        at = bisect.bisect_right(starts, step * 4 + 3) - 1
        name = functions[at][1] if at >= 0 else "?"
        by_function[name] = by_function.get(name, 0) + count
total = sum(by_function.values())
print(f"DROPSHIM {args}: {total:,} instructions of the program's own")
for name, count in sorted(by_function.items(), key=lambda item: -item[1])[:top]:
    print(f"  {count:9,} {100 * count / total:5.1f}%  {name[:100]}")
PY
