#!/usr/bin/env bash
# A door project outside the tree, as a door author sets one up: a copy of
# examples/doors/template that adds a copy of this tree with add_subdirectory,
# configured and built for Linux and DOS. The tree's copy has a stray program
# of its own in programs/, which must not enter the converters' links.
# Usage: door_out_of_tree.sh SOURCE_TREE
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/gantry"
for part in CMakeLists.txt cmake include kit platform programs; do
  cp -r "$src/$part" "$work/gantry/"
done
mkdir "$work/gantry/programs/stray"
cat >"$work/gantry/programs/stray/stray.cpp" <<'CPP'
// A program beside the converters with a main logic of its own.
void ProgramMain() {}
CPP
cp -r "$src/examples/doors/template" "$work/mydoor"

cmake -S "$work/mydoor" -B "$work/build" -DGANTRY_DIR="$work/gantry" >/dev/null
cmake --build "$work/build" -j2 --target mydoor dos_mydoor dos_dropshim >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$work/build/mydoor" ] || fail "no native mydoor"
[ -s "$work/build/dos/MYDOOR.COM" ] || fail "no MYDOOR.COM"
grep -q "^file " "$work/build/dos/MYDOOR.sizes" || fail "no size report for MYDOOR.COM"
# The native door runs: its help screen, exit code 0.
out=$(GANTRY_SCREEN=plain "$work/build/mydoor" -?) || fail "mydoor -? ended with $?"
grep -q "Valid command line switches" <<<"$out" || fail "no help screen: $out"
echo "mydoor and MYDOOR.COM built out of the tree; DROPSHIM.COM linked beside a stray program"
