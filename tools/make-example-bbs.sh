#!/usr/bin/env bash
# Rebuilds the example BBS's binary files (examples/bbs/) from their
# descriptions (examples/bbs/*.txt) with gantry-nodefile. The binaries are
# kept in the repository too, so a fresh clone has a working example before
# anything is built; run this after changing a description.
#
# usage: tools/make-example-bbs.sh [PATH-TO-gantry-nodefile]
# Without an argument the tool is taken from $GANTRY_NODEFILE, else from
# build/bin/, which is built first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

tool="${1:-${GANTRY_NODEFILE:-}}"
if [ -z "$tool" ]; then
  tool="$PWD/build/bin/gantry-nodefile"
  [ -x "$tool" ] || scripts/build.sh --target gantry-nodefile >/dev/null
fi

for description in examples/bbs/*.txt; do
  file="${description%.txt}"
  case "$(basename "$file" | tr '[:lower:]' '[:upper:]')" in
    PCEDOOR.DA*) kind=node ;;
    EXPRESS.CF*) kind=config ;;
    CONFER.CFG) kind=confer ;;
    BBS.DAT) kind=bbsdat ;;
    *) echo "make-example-bbs: no kind for $description" >&2; exit 1 ;;
  esac
  "$tool" build "$kind" "$description" "$file"
  echo "$file"
done
