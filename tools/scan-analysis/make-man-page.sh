#!/bin/sh
# Writes the man page of scan-analysis from its --help and --version (help2man), with the help of
# each command in a COMMANDS section. SOURCE_DATE_EPOCH, when set, dates the page.
# make-man-page.sh LAUNCHER OUT
set -eu
launcher=$1 out=$2
include="$out.include"
work="$out.d"
rm -rf "$work"
mkdir -p "$work"
{
  echo "[COMMANDS]"
  for command in analyze advise; do
    echo ".SS \"scan-analysis $command\""
    echo ".nf"
    "$launcher" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
    echo ".fi"
  done
} >"$include"
# help2man makes a paragraph of each line that picocli wrapped (indented by eight or more), so
# help2man is given a stand-in that prints the help with those lines joined to the ones they continue.
"$launcher" --version >"$work/version"
"$launcher" --help >"$work/wrapped"
awk 'NR > 1 && /^        +[^ ]/ { sub(/^ +/, " "); line = line $0; next }
     NR > 1 { print line }
     { line = $0 }
     END { if (NR > 0) print line }' "$work/wrapped" >"$work/help"
cat >"$work/scan-analysis" <<EOF
#!/bin/sh
case "\$1" in
  --version) cat '$work/version' ;;
  *) cat '$work/help' ;;
esac
EOF
chmod +x "$work/scan-analysis"
help2man --no-info --include "$include" --name "peak analysis and gain advice of stored scans" \
  --output "$out" "$work/scan-analysis"
rm -rf "$include" "$work"
