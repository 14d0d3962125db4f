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

# The wineserver ends three seconds after its last client; a program that connects
# just then fails with "wine client error: … Connection reset by peer" before it
# runs, or, when many start at once, fails before it prints anything at all. Such a
# run is repeated; the output of the run that counts is passed on. A program that
# ran and failed has said why, so it is not repeated.
output=$(mktemp) errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2 3; do
  status=0
  "$wine" "$@" >"$output" 2>"$errors" || status=$?
  [ "$status" -ne 0 ] || break
  grep -q '^wine client error' "$errors" || { [ ! -s "$output" ] && [ ! -s "$errors" ]; } || break
done
cat "$output"
cat "$errors" >&2
exit "$status"
