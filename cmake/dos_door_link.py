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

TOO_BIG = ("program too large for a .COM file", "segment over 64 KiB")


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


def main():
    way = sys.argv[1]
    split = sys.argv.index("--")
    head, steps = sys.argv[2:split], commands(sys.argv[split + 1:])
    if way == "com":
        stamp, com = head
        link = subprocess.run(steps[0], capture_output=True, text=True)
        if link.returncode != 0:
            if any(reason in link.stderr for reason in TOO_BIG):
                remove(com)
                name = os.path.basename(com)
                print(f"{name}: too big for a .COM, built as the protected-mode .EXE")
                write(stamp, "exe")
                return 0
            sys.stderr.write(link.stdout + link.stderr)
            return 1
        sys.stdout.write(link.stdout)
        sys.stderr.write(link.stderr)
        if not run_all(steps[1:]):
            return 1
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
