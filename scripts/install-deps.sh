#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is
# missing. Safe to run again.
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v python3 >/dev/null || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
# The DOS programs: objcopy and objdump from binutils, the release archive
# made by zip, the end-to-end tests run in DOSBox (headless: the tests set
# SDL_VIDEODRIVER=dummy and SDL_AUDIODRIVER=dummy).
command -v objdump >/dev/null || need+=(binutils)
command -v zip >/dev/null || need+=(zip)
command -v dosbox >/dev/null || need+=(dosbox)
# The Windows programs: Debian's MinGW-w64 cross compiler (64-bit Windows),
# and Wine (64-bit) to run them in the tests.
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64)
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || need+=(wine64)
# scripts/check-format.sh: the format of the C++ files.
command -v clang-format-14 >/dev/null || need+=(clang-format-14)
# The telnet lines are tested with a real client: Debian's telnet in a tmux
# pane, whose terminal answers the cursor request.
command -v telnet >/dev/null || need+=(telnet)
command -v tmux >/dev/null || need+=(tmux)
# The fuzz targets: clang 14 and its run-time libraries (libFuzzer, the
# sanitizers).
command -v clang++-14 >/dev/null || need+=(clang-14)
compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || need+=(libclang-rt-14-dev)

if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  # DOSBox would otherwise pull in the recommended desktop packages.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
