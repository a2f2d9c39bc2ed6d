#!/usr/bin/env bash
# Benchmark of the DOS programs: each executable's size on disk (goal: under
# 48 KiB) with its code, data and stack, and the instructions a run costs in
# DOSBox beyond an empty program (MOV AX,4C00h / INT 21h, the floor of any DOS
# program there).
#
# DOSBox runs at fixed cycles (CYCLES a millisecond, default 20000), so its
# emulated clock follows the instructions run. METER.COM (bench/dos_meter.s)
# reads that clock before and after each case, RUNS runs of it (default 20)
# from one batch in one DOSBox session, so the host's load does not enter the
# figures: instructions per run = cycles a millisecond * the milliseconds a
# run adds to the empty program's. Besides the programs as built, the same
# DROPSHIM image is run packed (the unpacking stub in front, as the build
# does from 48 KiB on), which gives the cost of unpacking.
#
# Before: the figures this benchmark gave before the start-up and screen work
# (DROPSHIM 29808 bytes packed, image 47856).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-20}
cycles=${CYCLES:-20000}
scripts/build.sh --target dos_programs dos_meter >/dev/null
dos=$PWD/build/dos

echo "sizes (bytes):"
for program in DROPSHIM DROPINFO; do
  python3 - "$program" "$dos/$program.sizes" <<'PY'
import sys
name, path = sys.argv[1], sys.argv[2]
s = dict((k, int(v)) for k, v in (line.split() for line in open(path)))
form = "stored as linked" if s['file'] == s['image'] else f"packed, unpacked in memory {s['image']}"
print(f"  {name}.COM: {s['file']} on disk ({s['file'] / 49152:.2f} of 48 KiB), {form}; "
      f"code {s['code']}, data {s['data']} + bss {s['bss']}, stack {s['stack']}")
PY
done

. bench/dosbox_common.sh
dosbox_work <<CONF
[cpu]
cycles=fixed $cycles
CONF
# dosbox_common.sh's own setting is cycles=max; the fixed one must be the only one.
sed -i '/^cycles=max$/d' "$work/dosbox.conf"
cp "$dos/DROPSHIM.COM" "$dos/DROPINFO.COM" "$dos/METER.COM" "$work/c/"
python3 cmake/pack_dos_com.py --always "$dos/unpack_stub.bin" "$dos/DROPSHIM.IMG" "$work/c/SHIMPACK.COM"
# MOV AX,4C00h / INT 21h: a program that ends at once.
printf '\xB8\x00\x4C\xCD\x21' >"$work/c/EMPTY.COM"

# Each case: a tag, its command, and the figure before (instructions per run).
cases=(
  "EMPTY|C:\\EMPTY.COM|0"
  "SHIM|C:\\DROPSHIM.COM -N1|473470"
  "INFO|C:\\DROPINFO.COM -N1|454096"
  "HELP|C:\\DROPSHIM.COM -?|796706"
  "SHIMPACK|C:\\SHIMPACK.COM -N1|473470"
)
commands=()
for c in "${cases[@]}"; do
  IFS='|' read -r _ command _ <<<"$c"
  commands+=("$command")
done
dosbox_metered_runs "$runs" 'SET PCEXPRESS=C:\BBS' "${commands[@]}"
[ -f "$work/c/DOOR/DOOR.SYS" ] || { echo "DROPSHIM wrote no DOOR.SYS" >&2; exit 1; }
[ -f "$work/c/DOOR/DORINFO.DEF" ] || { echo "DROPINFO wrote no DORINFO.DEF" >&2; exit 1; }

python3 - "$runs" "$cycles" "$work/c/METER.BIN" "${cases[@]}" <<'PY'
import struct, sys
runs, cycles, path, cases = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
data = open(path, "rb").read()
readings = [struct.unpack_from("<IH", data, at) for at in range(0, len(data), 6)]
if len(readings) != 2 * len(cases):
    sys.exit(f"METER.BIN holds {len(readings)} readings, not {2 * len(cases)}")
seconds = [(tick * 65536 + counts) / 1193182 for tick, counts in readings]
per_run = [(seconds[2 * k + 1] - seconds[2 * k]) / runs for k in range(len(cases))]
empty = per_run[0]
labels = {
    "SHIM": "DROPSHIM -N1 (local node, DOOR.SYS written, node files written back)",
    "INFO": "DROPINFO -N1 (local node, DORINFO.DEF written, node files written back)",
    "HELP": "DROPSHIM -? (the help screen)",
    "SHIMPACK": "DROPSHIM -N1, the image packed (stub in front)",
}
print(f"DOSBox at fixed {cycles} cycles a millisecond, {runs} runs a case from one batch;")
print(f"the empty program: {empty * 1e3:.3f} ms a run. Instructions a run beyond it:")
extra = {}
for case, run in zip(cases[1:], per_run[1:]):
    tag, _, before = case.split("|")
    extra[tag] = (run - empty) * 1e3 * cycles
    ratio = extra[tag] / int(before)
    print(f"  {labels[tag]}: {extra[tag]:,.0f} ({(run - empty) * 1e3:.2f} ms); before {int(before):,}, now / before {ratio:.2f}")
print(f"  unpacking, the packed image against the stored one: {extra['SHIMPACK'] - extra['SHIM']:,.0f}")
PY
