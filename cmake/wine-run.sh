#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENTS…]: runs a Windows program under Wine in the
# prefix PREFIX, creating the prefix on first use (once, even when tests start together).
set -eu
prefix=$1
shift
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# No dialogs offering to install .NET or a browser engine into the prefix.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
flock "$prefix.lock" sh -c '
  [ -f "$WINEPREFIX/.ready" ] && exit 0
  "$1" wineboot --init >/dev/null 2>&1
  "$2" -w
  touch "$WINEPREFIX/.ready"' sh "$wine" "$wineserver"
exec "$wine" "$@"
