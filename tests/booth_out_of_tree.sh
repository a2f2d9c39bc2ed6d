#!/usr/bin/env bash
# The voting booth (examples/doors/booth, a door on every screen call) as a
# project outside the tree, as a door author builds one: a copy of it that
# adds a copy of this tree with add_subdirectory, built for Linux and DOS
# (too big for a .COM: the protected-mode BOOTH.EXE); then the native booth
# run once from a DOOR32.SYS with a caller on its standard input and output,
# who votes, reads the help past its "More" prompt, proposes a question by
# editing today's with the cursor keys and quits. Apart from
# door_out_of_tree.sh so that the two builds run side by side.
# Usage: booth_out_of_tree.sh SOURCE_TREE
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/gantry_tree_copy.sh
source "$(dirname "$0")/gantry_tree_copy.sh"
copy_gantry_tree "$src" "$work/gantry"
cp -r "$src/examples/doors/booth" "$work/booth"

cmake -S "$work/booth" -B "$work/build" -DGANTRY_DIR="$work/gantry" >/dev/null
cmake --build "$work/build" -j2 --target booth dos_booth >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$work/build/booth" ] || fail "no native booth"
[ -s "$work/build/dos/BOOTH.EXE" ] || fail "no BOOTH.EXE"
[ ! -e "$work/build/dos/BOOTH.COM" ] || fail "BOOTH.COM beside BOOTH.EXE"

# The door's folder: its screens, and the dropfile of a caller with ANSI
# (comm type 2 with no socket: the line is -Pstdio).
door=$work/door
mkdir "$door"
cp "$src/examples/doors/booth/"BOOTH.{ANS,ASC,HLP} "$door/"
printf '2\r\n-1\r\n38400\r\nExample BBS\r\n12\r\nGrace Hopper\r\nAmazing\r\n50\r\n30\r\n1\r\n1\r\n' >"$door/DOOR32.SYS"

# The caller: waits for each text (at most 30 seconds), then types.
(cd "$door" && python3 - "$work/build/booth" <<'PY') || fail "the caller's run of booth failed"
import os, select, subprocess, sys, time

door = subprocess.Popen([sys.argv[1], "-FDOOR32.SYS", "-Pstdio"], stdin=subprocess.PIPE,
                        stdout=subprocess.PIPE, env=dict(os.environ, GANTRY_SCREEN="none"))
seen = b""

def wait_for(text):
    global seen
    deadline = time.monotonic() + 30
    while text.encode() not in seen:
        left = deadline - time.monotonic()
        ready, _, _ = select.select([door.stdout], [], [], max(left, 0))
        chunk = os.read(door.stdout.fileno(), 4096) if ready else b""
        if not chunk:
            sys.exit("booth never sent %r; it sent:\n%r" % (text, seen[-400:]))
        seen += chunk
    seen = seen[seen.index(text.encode()) + len(text):]

def type_keys(keys):
    door.stdin.write(keys.encode())
    door.stdin.flush()

edit = "\x1b[D" * 7 + "\x1b[3~" * 6 + "fruit\x1b[HQ: \x1b[F!\r"
for text, keys in [("Your choice: ", "v"), ("Blue", "3"), ("Blue has 1.", ""), ("Press a key.", " "),
                   ("Your choice: ", "h"), ("More (Y/n/=)? ", "="), ("Thank you for voting!", ""),
                   ("Press a key.", " "), ("Your choice: ", "p"), ("colour?", edit), ("Press a key.", " "),
                   ("Your choice: ", "q"), ("Goodbye!", "")]:
    wait_for(text)
    type_keys(keys)
code = door.wait(timeout=30)
if code != 0:
    sys.exit("booth ended with %d" % code)
PY

tally=$(od -An -tu1 "$door/BOOTH.DAT" | tr -s ' ')
[ "$tally" = " 0 0 0 0 0 0 0 0 1 0 0 0" ] || fail "BOOTH.DAT is not one vote for Blue:$tally"
for entry in "Node 1: Start: Grace Hopper" "Node 1: voted for 3" \
  "Node 1: proposed: Q: What is your favourite fruit?!" "Node 1: End: exit code 0, returned"; do
  grep -q "$entry" "$door/BOOTH.LOG" || fail "BOOTH.LOG has no \"$entry\": $(cat "$door/BOOTH.LOG")"
done
echo "booth and BOOTH.EXE built out of the tree; booth voted, helped, took a proposal and logged them for a caller"
