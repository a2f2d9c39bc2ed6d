#!/usr/bin/env bash
# Makes the tests' Wine prefix afresh: WINE64 PREFIX.
set -euo pipefail
wine64=$1
prefix=$2
# A server of an earlier run's prefix ends first.
[ -d "$prefix" ] && WINEPREFIX="$prefix" "$(dirname "$wine64")/wineserver" -k 2>/dev/null || true
rm -rf "$prefix"
# No window, no debug output, and no offer to install .NET or a browser.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
"$wine64" wineboot --init </dev/null >/dev/null 2>&1
[ -d "$prefix/drive_c/windows" ] || { echo "no Wine prefix made in $prefix"; exit 1; }
echo "Wine prefix made in $prefix"
