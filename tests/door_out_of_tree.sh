#!/usr/bin/env bash
# A door project outside the tree, as a door author sets one up: a copy of
# examples/doors/template that adds a copy of this tree with add_subdirectory,
# configured and built for Linux, DOS and (with the tests' Wine named in
# GANTRY_TEST_WINE64 and GANTRY_TEST_WINE_PREFIX) Windows, and its test with the scripted
# caller built and run; then the big test door, a project too big for a
# .COM, built as the protected-mode .EXE. The tree's copy has a stray program of its own in
# programs/, which must not enter the converters' links.
# Usage: door_out_of_tree.sh SOURCE_TREE
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/gantry_tree_copy.sh
source "$(dirname "$0")/gantry_tree_copy.sh"
copy_gantry_tree "$src" "$work/gantry"
mkdir "$work/gantry/programs/stray"
cat >"$work/gantry/programs/stray/stray.cpp" <<'CPP'
// A program beside the converters with a main logic of its own.
void ProgramMain() {}
CPP
cp -r "$src/examples/doors/template" "$work/mydoor"

cmake -S "$work/mydoor" -B "$work/build" -DGANTRY_DIR="$work/gantry" >/dev/null
cmake --build "$work/build" -j2 --target mydoor dos_mydoor dos_dropshim mydoor_test \
  ${GANTRY_TEST_WINE64:+windows_mydoor} >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$work/build/mydoor" ] || fail "no native mydoor"
[ -s "$work/build/dos/MYDOOR.COM" ] || fail "no MYDOOR.COM"
grep -q "^file " "$work/build/dos/MYDOOR.sizes" || fail "no size report for MYDOOR.COM"
if [ -n "${GANTRY_TEST_WINE64:-}" ]; then
  [ -s "$work/build/windows/MYDOOR.EXE" ] || fail "no MYDOOR.EXE"
  # The Windows door runs under Wine: its help screen, exit code 0.
  out=$(WINEPREFIX=$GANTRY_TEST_WINE_PREFIX WINEDEBUG=-all GANTRY_SCREEN=plain \
    "$GANTRY_TEST_WINE64" "$work/build/windows/MYDOOR.EXE" -? </dev/null 2>/dev/null) || fail "MYDOOR.EXE -? ended with $?"
  grep -q "Valid command line switches" <<<"$out" || fail "no help screen from MYDOOR.EXE: $out"
fi
# The native door runs: its help screen, exit code 0.
out=$(GANTRY_SCREEN=plain "$work/build/mydoor" -?) || fail "mydoor -? ended with $?"
grep -q "Valid command line switches" <<<"$out" || fail "no help screen: $out"
# The door's own tests, with the scripted caller.
"$work/build/mydoor_test" >"$work/test.log" 2>&1 || { tail -n 40 "$work/test.log"; fail "mydoor_test failed"; }
grep -q "PASSED.* 2 tests" "$work/test.log" || fail "mydoor_test ran other than its 2 tests"

# The big test door as a project of its own: too big for a .COM, built as the
# protected-mode BIGDOOR.EXE without asking; natively it shows the figures
# make_big_door.py worked out, on the example board's node 1.
cp -r "$src/tests/dos/big_door" "$work/bigdoor"
cmake -S "$work/bigdoor" -B "$work/bigbuild" -DGANTRY_DIR="$work/gantry" >/dev/null
cmake --build "$work/bigbuild" -j2 --target bigdoor dos_bigdoor >"$work/bigbuild.log" 2>&1 ||
  { tail -n 40 "$work/bigbuild.log"; exit 1; }
[ -s "$work/bigbuild/dos/BIGDOOR.EXE" ] || fail "no BIGDOOR.EXE"
[ ! -e "$work/bigbuild/dos/BIGDOOR.COM" ] || fail "BIGDOOR.COM beside BIGDOOR.EXE"
cp -r "$src/examples/bbs" "$work/bbs"
out=$(cd "$work/bbs" && GANTRY_SCREEN=plain PCEXPRESS="$work/bbs/" "$work/bigbuild/bigdoor" -L -N1) ||
  fail "bigdoor -L -N1 ended with $?"
for label in Tables Steps; do
  line=$(grep "^$label " "$work/bigbuild/big_door_expected.txt")
  grep -q "$line" <<<"$out" || fail "bigdoor did not show \"$line\": $out"
done

echo "mydoor, MYDOOR.COM${GANTRY_TEST_WINE64:+, MYDOOR.EXE} and mydoor_test built out of the tree, mydoor_test passed;" \
  "DROPSHIM.COM linked beside a stray program; BIGDOOR.EXE and bigdoor built, bigdoor's figures right"
