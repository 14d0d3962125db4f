#!/bin/sh
# The launcher as a user runs it: a good scan gives the table and status 0, a bad file a message
# naming the file and line, and status 2; a full disk status 1, an endless input status 2 with the
# other scans still analysed.
# Usage: launcher-test.sh LAUNCHER EXAMPLES_DIR
set -u
launcher=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$launcher" analyze --quiet "$examples/clear-peaks.txt" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || { cat "$work/err" >&2; fail "clear-peaks.txt: exit status $status, expected 0"; }
grep -q '^scan  *centre  *found  *peakPos' "$work/out" || fail "no table header in: $(cat "$work/out")"
[ "$(grep -c 'clear-peaks.txt' "$work/out")" -eq 5 ] || fail "expected five window rows in: $(cat "$work/out")"

printf '1 2 3\n4 x 6\n' >"$work/bad.txt"
"$launcher" analyze "$work/bad.txt" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "bad.txt: exit status $status, expected 2"
grep -q "bad.txt:2: 'x' is not a number" "$work/err" || fail "unexpected message: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "bad.txt printed results: $(cat "$work/out")"
"$launcher" analyze --csv --rows "$examples/scans.csv" >/dev/full 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "output to /dev/full: exit status $status, expected 1"
grep -q "^scan-analysis: cannot write the results: standard output cannot be written" "$work/err" \
  || fail "output to /dev/full: unexpected message: $(cat "$work/err")"

"$launcher" analyze -q /dev/zero "$examples/clear-peaks.txt" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "/dev/zero: exit status $status, expected 2"
grep -q "^scan-analysis: /dev/zero:1: the line is longer than 1048576 bytes" "$work/err" \
  || fail "/dev/zero: unexpected message: $(cat "$work/err")"
[ "$(grep -c 'clear-peaks.txt' "$work/out")" -eq 5 ] || fail "/dev/zero: the other scan's rows are missing: $(cat "$work/out")"
echo "launcher: ok"
