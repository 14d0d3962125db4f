#!/bin/sh
# Writes the man page of scan-analysis from its --help and --version (help2man), with the help of
# each command in a COMMANDS section. SOURCE_DATE_EPOCH, when set, dates the page.
# make-man-page.sh LAUNCHER OUT
set -eu
launcher=$1 out=$2
include="$out.include"
{
  echo "[COMMANDS]"
  for command in analyze advise; do
    echo ".SS \"scan-analysis $command\""
    echo ".nf"
    "$launcher" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
    echo ".fi"
  done
} >"$include"
help2man --no-info --include "$include" --name "peak analysis and gain advice of stored scans" \
  --output "$out" "$launcher"
rm -f "$include"
