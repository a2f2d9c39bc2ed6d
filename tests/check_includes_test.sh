#!/usr/bin/env bash
# scripts/check-includes.sh over small trees of one file each: every include
# against the order fails with its reason, every include along it passes.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-includes.sh"
failures=0

# expect <pass|fail> <file> <included name> [part of the reason]
expect() {
  local want="$1" file="$2" target="$3" reason="${4:-}"
  local tree
  tree=$(mktemp -d)
  mkdir -p "$tree/kit" "$tree/platform" "$tree/programs" "$tree/$(dirname "$file")"
  printf '// a file\n#include <stdint.h>\n#include "%s"\n' "$target" >"$tree/$file"
  local out rc=0
  out=$("$check" "$tree" 2>&1) || rc=$?
  rm -rf "$tree"
  if [[ "$want" == pass && $rc -ne 0 ]]; then
    echo "FAIL: $file including $target was refused: $out"
    failures=$((failures + 1))
  elif [[ "$want" == fail ]]; then
    if [[ $rc -eq 0 ]]; then
      echo "FAIL: $file including $target passed"
      failures=$((failures + 1))
    elif [[ "$out" != *"$file:3: #include \"$target\""*"$reason"* ]]; then
      echo "FAIL: $file including $target: unexpected report: $out"
      failures=$((failures + 1))
    fi
  fi
}

expect pass kit/base/a.h kit/base/b.h
expect pass kit/comm/a.cpp kit/base/b.h
expect pass kit/console/a.cpp kit/comm/b.h
expect pass kit/output/a.cpp kit/console/b.h
expect pass kit/session/a.cpp kit/output/b.h
expect pass kit/session/a.cpp kit/base/b.h
expect pass kit/output/a.cpp platform/screen.h
expect pass platform/host/a.cpp platform/host/devices/b.h
expect pass platform/dos/a.cpp platform/common/b.h
expect pass platform/dos32/a.cpp platform/dos/b.h
expect pass programs/x/a.cpp kit/session/b.h
expect pass programs/x/a.cpp platform/runtime.h
expect pass kit/base/a.h gantry/text.h
expect pass kit/door/a.cpp gantry/door.h
expect pass include/gantry/door.h gantry/text.h
expect pass include/gantry/door.h platform/types.h

expect fail kit/base/a.h kit/comm/b.h "kit/base may not include kit/comm"
expect fail kit/comm/a.cpp kit/console/b.h "kit/comm may not include kit/console"
expect fail kit/console/a.cpp kit/output/b.h "kit/console may not include kit/output"
expect fail kit/output/a.cpp kit/session/b.h "kit/output may not include kit/session"
expect fail kit/base/a.h kit/misc/b.h "no folder of the kit"
expect fail kit/comm/a.cpp platform/host/b.h "only through platform/*.h"
expect fail kit/comm/a.cpp platform/common/b.h "only through platform/*.h"
expect fail kit/output/a.cpp programs/x/b.h "only kit/ and platform/*.h"
expect fail kit/output/a.cpp tools/records/records.h "only kit/ and platform/*.h"
expect fail kit/output/a.cpp tests/support/fixtures.h "only kit/ and platform/*.h"
expect fail platform/host/a.cpp kit/base/b.h "no kit, program, tool or test"
expect fail platform/host/a.cpp platform/dos/b.h "only platform/dos"
expect fail platform/dos/a.cpp platform/host/b.h "only platform/host"
expect fail platform/dos/a.cpp platform/dos32/b.h "only platform/dos32"
expect fail platform/common/a.cpp platform/dos/b.h "only platform/dos"
expect fail platform/common/a.cpp platform/host/b.h "only platform/host"
expect fail platform/screen.h platform/common/b.h "includes only platform/*.h"
expect fail programs/x/a.cpp platform/host/b.h "only through platform/*.h"
expect fail kit/output/a.cpp gantry/door.h "only kit/door includes the door API"
expect fail include/gantry/door.h kit/base/b.h "a door sees no kit header"
expect fail programs/x/a.cpp tools/records/records.h "only the kit, platform/*.h and programs/"

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case held"
