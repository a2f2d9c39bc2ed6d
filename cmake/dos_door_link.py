#!/usr/bin/env python3
"""Links a door as a .COM when it fits one, else as the protected-mode .EXE.

Both ways are steps of the build that CMake knows in advance; which one makes
the door is known only once the .COM link has run. So each way is a list of
commands run by this script, which records the outcome in a stamp file:

  dos_door_link.py com STAMP COM -- CMD ... [--then CMD ...]
      Runs the commands of the .COM way. When the first one (the link) fails
      because the program does not fit a .COM (the linker script's "program
      too large for a .COM file" or "... segment over 64 KiB"), the door is
      left to the .EXE way: no COM, the stamp says "exe". Any other failure
      fails the build.
  dos_door_link.py exe STAMP EXE COM_STAMP -- CMD ... [--then CMD ...]
      Runs the commands of the .EXE way when COM_STAMP says "exe"; otherwise
      removes an EXE left from an earlier build, so only one of the two is
      there.
"""
import os
import subprocess
import sys

# The linker script's reasons, and the packer's: an image that links but
# leaves the unpacked program no room below the stack fits no .COM either.
TOO_BIG = ("too large for a .COM file", "segment over 64 KiB")


def commands(arguments):
    groups = [[]]
    for word in arguments:
        if word == "--then":
            groups.append([])
        else:
            groups[-1].append(word)
    return [group for group in groups if group]


def write(path, text):
    with open(path, "w") as f:
        f.write(text + "\n")


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def run_all(steps):
    for step in steps:
        if subprocess.run(step).returncode != 0:
            return False
    return True


def too_big(result):
    return any(reason in result.stderr for reason in TOO_BIG)


def leave_to_exe(stamp, com):
    remove(com)
    name = os.path.basename(com)
    print(f"{name}: too big for a .COM, built as the protected-mode .EXE")
    write(stamp, "exe")


def main():
    way = sys.argv[1]
    split = sys.argv.index("--")
    head, steps = sys.argv[2:split], commands(sys.argv[split + 1:])
    if way == "com":
        stamp, com = head
        for step in steps:
            result = subprocess.run(step, capture_output=True, text=True)
            if result.returncode != 0:
                if too_big(result):
                    leave_to_exe(stamp, com)
                    return 0
                sys.stderr.write(result.stdout + result.stderr)
                return 1
            sys.stdout.write(result.stdout)
            sys.stderr.write(result.stderr)
        write(stamp, "com")
        return 0
    stamp, exe, com_stamp = head
    with open(com_stamp) as f:
        deferred = f.read().strip() == "exe"
    if not deferred:
        remove(exe)
        write(stamp, "com")
        return 0
    if not run_all(steps):
        return 1
    write(stamp, "exe")
    return 0


if __name__ == "__main__":
    sys.exit(main())
