#!/usr/bin/env bash
# Checks the direction of the includes and the format of the C++ files,
# builds everything (including the DOS programs) and runs every test; then
# builds the host side once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/, the DOS build off: the sanitizers
# are for the host's code) and runs the whole suite there too; last, the
# fuzz targets (build-fuzz/, clang) each over its seed corpus and a fixed
# number of new executions.
set -euo pipefail
cd "$(dirname "$0")/.."
# The folders include each other in one direction only, and every C++ file
# follows .clang-format (see the scripts).
scripts/check-includes.sh
scripts/install-deps.sh  # clang-format-14 among what the checks and the build need
export GANTRY_DEPS_INSTALLED=1  # once per run: scripts/build.sh need not again
scripts/check-format.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

# g++ 12 cannot evaluate a function pointer's test against null at compile
# time under the null-pointer checks (the driver tables are checked for
# completeness that way), so those three checks stay off; AddressSanitizer
# still catches a null dereference.
sanitizers="-fsanitize=address,undefined -fno-sanitize=null,nonnull-attribute,returns-nonnull-attribute"
sanitizers+=" -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGANTRY_DOS=OFF -DGANTRY_WINDOWS=OFF -DGANTRY_STATIC_PROGRAMS=OFF \
  "-DCMAKE_CXX_FLAGS=$sanitizers" "-DCMAKE_EXE_LINKER_FLAGS=$sanitizers" >/dev/null
cmake --build build-asan -j"$(nproc)"
# Every finding fails its test. The leak check stays off: a program ends the
# DOS way, by a halt that leaves its heap blocks for DOS to take back with
# the whole program, so what it holds at the end is no leak.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 300

# Any finding of a fuzz target (an oracle's or a sanitizer's) fails.
scripts/fuzz.sh --check
