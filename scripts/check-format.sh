#!/usr/bin/env bash
# Fails when clang-format-14, with the tree's .clang-format, would change a
# tracked C++ file; names each such file. With file arguments it checks only
# those. `clang-format-14 -i <file>` applies the format.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
command -v "$format" >/dev/null || { echo "check-format: $format is missing: run scripts/install-deps.sh" >&2; exit 2; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi

# One file per call, so the report names files rather than every line.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" sh -c '"$0" --style=file --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' "$format" |
  sort)

if [ ${#unformatted[@]} -gt 0 ]; then
  printf '%s\n' "${unformatted[@]}" >&2
  echo "check-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format (clang-format-14 -i <file>)" >&2
  exit 1
fi
echo "check-format: all ${#files[@]} files follow .clang-format"
