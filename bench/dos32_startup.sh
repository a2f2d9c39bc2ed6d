#!/usr/bin/env bash
# Benchmark of the protected-mode DOS program's start-up: the template door
# built both ways, MYDOOR.COM (real mode) and MYDOOR32.EXE (the loader and
# the 32-bit image), each run with -? (the help screen, then the end) in
# DOSBox at fixed cycles with EMS on (the loader through VCPI) and off
# (through XMS), and the instructions a run costs beyond an empty program.
# What the .EXE costs more is its start-up (the checks, the memory and page
# tables, the image read in, the memory given back at the end) and a switch
# to real mode and back for each DOS and BIOS call (the help screen places
# the cursor through the BIOS after every character).
#
# As bench/dos_programs.sh: DOSBox runs at fixed cycles (CYCLES a
# millisecond, default 20000), METER.COM reads its emulated clock before and
# after RUNS runs (default 10) of a case, so the figures are the host load's
# no matter.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
cycles=${CYCLES:-20000}
scripts/build.sh --target dos_mydoor dos_mydoor32 dos_meter >/dev/null
dos=$PWD/build/dos

. bench/dosbox_common.sh
for ems in true false; do
  dosbox_work <<CONF
[cpu]
cycles=fixed $cycles
[dos]
ems=$ems
CONF
  sed -i '/^cycles=max$/d' "$work/dosbox.conf"
  cp "$dos/MYDOOR.COM" "$dos/MYDOOR32.EXE" "$dos/METER.COM" "$work/c/"
  printf '\xB8\x00\x4C\xCD\x21' >"$work/c/EMPTY.COM"
  cases=("EMPTY|C:\\EMPTY.COM" "COM|C:\\MYDOOR.COM -?" "EXE|C:\\MYDOOR32.EXE -?")
  commands=()
  for c in "${cases[@]}"; do
    IFS='|' read -r _ command <<<"$c"
    commands+=("$command")
  done
  dosbox_metered_runs "$runs" "" "${commands[@]}"
  python3 - "$runs" "$cycles" "$work/c/METER.BIN" "$ems" <<'PY'
import struct, sys
runs, cycles, path, ems = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
data = open(path, "rb").read()
readings = [struct.unpack_from("<IH", data, at) for at in range(0, len(data), 6)]
if len(readings) != 6:
    sys.exit(f"METER.BIN holds {len(readings)} readings, not 6")
seconds = [(tick * 65536 + counts) / 1193182 for tick, counts in readings]
per_run = [(seconds[2 * k + 1] - seconds[2 * k]) / runs for k in range(3)]
com, exe = ((run - per_run[0]) * 1e3 * cycles for run in per_run[1:])
mode = "EMS on (VCPI)" if ems == "true" else "EMS off (XMS)"
print(f"{mode}, DOSBox at fixed {cycles} cycles a millisecond, {runs} runs a case; instructions a run "
      f"beyond the empty program: MYDOOR.COM -? {com:,.0f}, MYDOOR32.EXE -? {exe:,.0f}, "
      f".EXE / .COM {exe / com:.2f}, the .EXE {exe - com:,.0f} more")
PY
  rm -rf "$work"
  trap - EXIT
done
