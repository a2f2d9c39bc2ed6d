#!/usr/bin/env bash
# Builds everything (including the DOS compile of every kit source) and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
