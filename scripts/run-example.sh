#!/usr/bin/env bash
# The main job on the bundled example BBS: build, show the help screen, then
# convert node 1 to DOOR.SYS and DORINFO.DEF, and show what a missing node
# file looks like. The example is copied first, so the repository's files
# stay as they are when the programs write the node files back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --target dropshim dropinfo gantry-nodefile >/dev/null

bin="$PWD/build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/bbs "$work/BBS"
mkdir "$work/DOOR"
# The BBS sees the work folder as its drive C:, as on a DOS machine.
export GANTRY_DRIVE_C="$work" PCEXPRESS='C:\BBS'
nodefile() { "$bin/gantry-nodefile" "$@"; }
export GANTRY_CLOCK="${GANTRY_CLOCK:-}"
[ -n "$GANTRY_CLOCK" ] || unset GANTRY_CLOCK

echo "== dropshim -?"
"$bin/dropshim" -?

cd "$work/DOOR"
echo
echo "== node 1 as the example BBS describes it (gantry-nodefile show, first lines)"
nodefile show "$work/BBS/PCEDOOR.DA1" | head -n 12

echo
echo "== dropshim -N1"
"$bin/dropshim" -N1
echo "exit code $?; DOOR.SYS:"
cat -n DOOR.SYS | tr -d '\r'

echo
echo "== dropinfo -N1"
"$bin/dropinfo" -N1
echo "exit code $?; DORINFO.DEF:"
cat -n DORINFO.DEF | tr -d '\r'

echo
echo "== dropshim -N3 (node 3 has no EXPRESS.CF3)"
"$bin/dropshim" -N3
echo "exit code $?"

echo
echo "== dropshim X (a malformed argument)"
set +e
"$bin/dropshim" X
echo "exit code $?"
