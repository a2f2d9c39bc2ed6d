#!/usr/bin/env python3
"""Fails on a Windows program that is no 64-bit console program, or that
needs a DLL other than those every Windows has (the C++ and GCC run times
must be linked in).

    check_windows_executable.py OBJDUMP NAME.EXE
"""
import subprocess
import sys

# The DLLs of Windows itself that the programs may import.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll", "winmm.dll", "advapi32.dll", "user32.dll"}


def main():
    objdump, exe = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    problems = []
    if "file format pei-x86-64" not in text:
        problems.append("not a 64-bit Windows program")
    if "(Windows CUI)" not in text:
        problems.append("not a console program")
    dlls = [line.split(":", 1)[1].strip() for line in text.splitlines() if line.strip().startswith("DLL Name:")]
    for dll in dlls:
        if dll.lower() not in SYSTEM_DLLS:
            problems.append(f"needs {dll}, which Windows does not have")
    if problems:
        for problem in problems:
            print(f"{exe}: {problem}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
