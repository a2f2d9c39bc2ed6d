#!/usr/bin/env bash
# Benchmark of the DOS programs: each executable's size on disk (goal: under
# 48 KiB) with its code, data and stack, and the time of a local conversion
# in DOSBox against DOSBox running an empty program, the floor of any DOS
# program there. Each DOSBox session runs its program RUNS times from one
# batch; the ratio of the two sessions' wall times is reported, and the time
# a conversion adds to the empty program's.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-50}
scripts/build.sh --target dos_programs >/dev/null
dos=$PWD/build/dos

echo "sizes (bytes):"
for program in DROPSHIM DROPINFO; do
  python3 - "$program" "$dos/$program.sizes" <<'PY'
import sys
name, path = sys.argv[1], sys.argv[2]
s = dict((k, int(v)) for k, v in (line.split() for line in open(path)))
print(f"  {name}.COM: {s['file']} on disk ({s['file'] / 49152:.2f} of 48 KiB), unpacked in memory {s['image']} "
      f"({s['image'] / 49152:.2f} of 48 KiB); code {s['code']}, data {s['data']} + bss {s['bss']}, stack {s['stack']}")
PY
done

. bench/dosbox_common.sh
dosbox_work </dev/null
cp "$dos/DROPSHIM.COM" "$work/c/"
# MOV AX,4C00h / INT 21h: a program that ends at once.
printf '\xB8\x00\x4C\xCD\x21' >"$work/c/EMPTY.COM"

session() {  # session NAME COMMAND: one DOSBox run of COMMAND RUNS times; prints nanoseconds
  {
    printf '@ECHO OFF\r\nSET PCEXPRESS=C:\\BBS\r\nCD \\DOOR\r\n'
    for ((i = 0; i < runs; i++)); do printf '%s\r\n' "$2"; done
    printf 'ECHO done>C:\\%s.TXT\r\n' "$1"
  } >"$work/c/$1.BAT"
  local start end
  start=$(date +%s%N)
  dosbox_batch "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  [ -f "$work/c/$1.TXT" ] || { echo "DOSBox did not finish $1.BAT" >&2; exit 1; }
  echo $((end - start))
}

empty_ns=$(session EMPTY 'C:\EMPTY.COM')
shim_ns=$(session SHIM 'C:\DROPSHIM.COM -N1')
[ -f "$work/c/DOOR/DOOR.SYS" ] || { echo "DROPSHIM wrote no DOOR.SYS" >&2; exit 1; }

python3 - "$runs" "$shim_ns" "$empty_ns" <<'PY'
import sys
runs, shim, empty = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
print(f"DOSBox sessions of {runs} runs each (start-up included):")
print(f"  DROPSHIM -N1 (local node, DOOR.SYS written, node files written back): {shim / 1e9:.2f} s")
print(f"  empty program: {empty / 1e9:.2f} s")
print(f"  ratio DROPSHIM / empty: {shim / empty:.2f}")
print(f"  a conversion adds {(shim - empty) / runs / 1e6:.1f} ms to the empty program's run")
PY
