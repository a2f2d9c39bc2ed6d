#!/usr/bin/env bash
# Fails on an #include "..." that runs against the direction of the tree:
#   kit/:      base <- comm <- console <- output <- session <- door; a folder
#              includes only itself and the folders before it, of the
#              platform only the interface (platform/*.h), and never
#              programs/, tools/ or tests/; every folder the door API's
#              parts that the kit defines (include/gantry/*.h), and only
#              kit/door the door API's header itself (gantry/door.h);
#   include/:  the door API: platform/*.h and itself, never the kit (a door
#              sees only the door API);
#   platform/: never the kit, programs, tools or tests; host/ and dos/ never
#              each other, common/ neither of them; dos32/ (protected-mode
#              DOS) also what it shares with dos/, dos/ never dos32/;
#   programs/: the kit, the platform interface and programs/, nothing else;
#   examples/doors/: a door uses the door API (gantry/) and its own files only,
#              its tests also the door test support (support/).
# Usage: scripts/check-includes.sh [root]   (default: the repository)
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

layers=(base comm console output session door)
rank() {
  local i
  for i in "${!layers[@]}"; do
    if [[ "${layers[$i]}" == "$1" ]]; then
      echo "$i"
      return
    fi
  done
  echo -1
}

# Why `target`, included from `file`, runs against the order; empty when it does not.
violation() {
  local file="$1" target="$2"
  case "$file" in
    kit/*)
      local from="${file#kit/}"
      from="${from%%/*}"
      case "$target" in
        kit/*/*)
          local to="${target#kit/}"
          to="${to%%/*}"
          local rf rt
          rf=$(rank "$from")
          rt=$(rank "$to")
          if ((rt < 0)); then
            echo "kit/$to is no folder of the kit"
          elif ((rt > rf)); then
            echo "kit/$from may not include kit/$to (base <- comm <- console <- output <- session <- door)"
          fi
          ;;
        platform/*/*) echo "the kit reaches the platform only through platform/*.h" ;;
        platform/*) ;;
        gantry/door.h) [[ "$from" == door ]] || echo "only kit/door includes the door API" ;;
        gantry/*) ;;
        *) echo "the kit includes only kit/ and platform/*.h" ;;
      esac
      ;;
    include/*)
      case "$target" in
        gantry/*) ;;
        platform/*/*) echo "the door API reaches the platform only through platform/*.h" ;;
        platform/*) ;;
        *) echo "the door API includes only platform/*.h and itself: a door sees no kit header" ;;
      esac
      ;;
    examples/doors/*_test.cpp)
      case "$target" in
        gantry/* | support/*) ;;
        */*) echo "a door's test includes only the door API, the door test support and the door's files" ;;
      esac
      ;;
    examples/doors/*)
      case "$target" in
        gantry/*) ;;
        */*) echo "a door includes only the door API (gantry/) and its own files" ;;
      esac
      ;;
    platform/*)
      local sub="${file#platform/}"
      case "$sub" in */*) sub="${sub%%/*}" ;; *) sub="" ;; esac
      case "$target" in
        platform/host/linux/* | platform/host/windows/*)
          local os="${target#platform/host/}"
          os="${os%%/*}"
          [[ "$file" == platform/host/"$os"/* ]] ||
            echo "only platform/host/$os includes platform/host/$os: the emulated PC reaches the operating system through the headers of platform/host"
          ;;
        platform/host/*) [[ "$sub" == host ]] || echo "only platform/host includes platform/host" ;;
        platform/dos/*) [[ "$sub" == dos || "$sub" == dos32 ]] || echo "only platform/dos and platform/dos32 include platform/dos" ;;
        platform/dos32/*) [[ "$sub" == dos32 ]] || echo "only platform/dos32 includes platform/dos32" ;;
        platform/common/*) [[ -n "$sub" ]] || echo "the platform interface includes only platform/*.h" ;;
        platform/*) ;;
        kit/* | programs/* | tools/* | tests/* | support/*) echo "the platform includes no kit, program, tool or test" ;;
      esac
      ;;
    programs/*)
      case "$target" in
        kit/* | programs/*) ;;
        platform/*/*) echo "a program reaches the platform only through platform/*.h" ;;
        platform/*) ;;
        *) echo "a program includes only the kit, platform/*.h and programs/" ;;
      esac
      ;;
  esac
}

failed=0
while IFS= read -r file; do
  while IFS=: read -r line target; do
    reason=$(violation "$file" "$target")
    if [[ -n "$reason" ]]; then
      echo "$file:$line: #include \"$target\": $reason" >&2
      failed=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find kit platform programs include examples -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \) 2>/dev/null | sort)

if ((failed)); then
  echo "check-includes: includes against the order of the tree (see above)" >&2
  exit 1
fi
echo "check-includes: every include follows the order of the tree"
