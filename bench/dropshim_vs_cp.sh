#!/usr/bin/env bash
# Benchmark: a whole `dropshim` run for a local node, from process start to
# exit, against copying the same two node files with `cp`. Each side runs
# RUNS times back to back; the ratio of the totals is reported.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-300}
scripts/build.sh --target dropshim >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/bbs "$work/bbs"
mkdir "$work/door" "$work/copy"
export PCEXPRESS="$work/bbs" GANTRY_SCREEN=none GANTRY_ANSI_DRIVER=0
bin="$PWD/build/bin/dropshim"

now() { date +%s%N; }
cd "$work/door"
"$bin" -N1 >/dev/null  # warm the caches once

start=$(now)
for ((i = 0; i < runs; i++)); do "$bin" -N1; done
dropshim_ns=$(( $(now) - start ))

start=$(now)
for ((i = 0; i < runs; i++)); do cp "$PCEXPRESS/PCEDOOR.DA1" "$PCEXPRESS/EXPRESS.CF1" "$work/copy/"; done
cp_ns=$(( $(now) - start ))

# Peak memory of one run of each (resident set, kilobytes).
[ -x /usr/bin/time ] || { echo "bench needs /usr/bin/time (Debian package time)" >&2; exit 1; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
dropshim_kb=$(peak_kb "$bin" -N1)
cp_kb=$(peak_kb cp "$PCEXPRESS/PCEDOOR.DA1" "$PCEXPRESS/EXPRESS.CF1" "$work/copy/")

python3 - "$runs" "$dropshim_ns" "$cp_ns" "$dropshim_kb" "$cp_kb" <<'PY'
import sys
runs, d, c = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
dk, ck = int(sys.argv[4]), int(sys.argv[5])
print(f"runs: {runs}")
print(f"dropshim -N1 (local node, DOOR.SYS written, both node files written back): {d/runs/1e6:.3f} ms per run")
print(f"cp PCEDOOR.DA1 EXPRESS.CF1: {c/runs/1e6:.3f} ms per run")
print(f"ratio dropshim / cp: {d/c:.2f}")
print(f"peak memory: dropshim {dk} KB, cp {ck} KB, ratio {dk/ck:.2f}")
PY
