#!/bin/sh
# Installs the build with `cmake --install`, moves the installed tree to a folder with a space and
# a ':' in its path, and runs the installed scan-analysis from another folder: the same output as
# the build's own launcher, under JAVA_HOME=NEWEST_JDK_HOME too, with nothing on standard error; a
# JAVA_HOME without java, and no java on PATH, named in the message; no path of the build in what was installed, and a
# man page and bash completion that work.
# install-test.sh BUILD_DIR WORK_DIR EXAMPLES_DIR [NEWEST_JDK_HOME]
set -eu
build=$1 work=$2 examples=$3 newest_jdk=${4:-}
fail() { echo "install-test: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/elsewhere"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
mv "$work/prefix" "$work/moved pre:fix"
installed="$work/moved pre:fix"
tool="$installed/bin/scan-analysis"

cd "$work/elsewhere"
cp "$examples/clear-peaks.txt" "$examples/scans.csv" .
"$build/bin/scan-analysis" analyze -q --csv clear-peaks.txt >built.csv
for java_home in "" $newest_jdk; do
  JAVA_HOME=$java_home "$tool" analyze -q --csv clear-peaks.txt >installed.csv 2>installed.err \
    || fail "the installed tool failed (JAVA_HOME=$java_home): $(cat installed.err)"
  cmp -s installed.csv built.csv || fail "the installed tool's output differs from the build's (JAVA_HOME=$java_home)"
  [ ! -s installed.err ] || fail "the installed tool wrote to standard error (JAVA_HOME=$java_home): $(cat installed.err)"
done
status=0
JAVA_HOME=/nonexistent "$tool" --version >/dev/null 2>installed.err || status=$?
[ "$status" -eq 127 ] || fail "JAVA_HOME=/nonexistent: exit status $status, expected 127"
grep -q "^scan-analysis: JAVA_HOME is set to '/nonexistent', which has no bin/java" installed.err \
  || fail "JAVA_HOME=/nonexistent: unexpected message: $(cat installed.err)"
# No JAVA_HOME and no java on PATH (which holds only what the launcher needs besides java).
mkdir no-java
ln -s "$(command -v dirname)" "$(command -v readlink)" no-java/
status=0
env -u JAVA_HOME PATH="$PWD/no-java" "$tool" --version >/dev/null 2>installed.err || status=$?
[ "$status" -eq 127 ] || fail "no java on PATH: exit status $status, expected 127"
grep -q "^scan-analysis: no java on PATH: install a Java 17 or later runtime, or set JAVA_HOME" installed.err \
  || fail "no java on PATH: unexpected message: $(cat installed.err)"
"$tool" analyze -q --rows --plot plot.png --plot-rows 2 scans.csv >/dev/null || fail "the installed tool could not plot"
[ -s plot-scans-000002.png ] || fail "no plot-scans-000002.png"
[ "$("$tool" --version)" = "$("$build/bin/scan-analysis" --version)" ] || fail "--version differs"
# A symbolic link to the launcher, as a package manager makes one, finds the tree too.
ln -s "$tool" linked-scan-analysis
./linked-scan-analysis analyze -q clear-peaks.txt >/dev/null || fail "the launcher did not run through a link"

if grep -rl -F "$build" "$installed/bin" "$installed/share/scan-analysis" "$installed/share/man" \
    "$installed/share/bash-completion"; then
  fail "the files above hold the build's path"
fi

page="$installed/share/man/man1/scan-analysis.1"
head -n 5 "$page" | grep -q '^\.TH SCAN-ANALYSIS "1"' || fail "the man page has no .TH line"
# The exit status text as one paragraph each: help2man once broke picocli's wrapped lines into paragraphs.
for text in '.SS "scan-analysis analyze"' '.SS "scan-analysis advise"' '--plot-rows=LIST' 'Exit status' \
    'internal error: the native library is missing or failed, or a plot or the results could not be written'; do
  grep -q -F -e "$text" "$page" || fail "the man page lacks $text"
done
if command -v man >/dev/null 2>&1; then
  MANWIDTH=100 man -l "$page" >/dev/null 2>&1 || fail "man cannot format the page"
fi

completion="$installed/share/bash-completion/completions/scan-analysis"
words=$(bash -c '. "$1"; COMP_WORDS=(scan-analysis analyze --pl); COMP_CWORD=2; COMP_LINE="scan-analysis analyze --pl";
  COMP_POINT=${#COMP_LINE}; _complete_scan-analysis; echo "${COMPREPLY[*]}"' sh "$completion")
case " $words " in
  *" --plot "*"--plot-rows"*|*"--plot-rows"*" --plot "*) ;;
  *) fail "bash completion of 'analyze --pl' gave: $words" ;;
esac
echo "installed tool, man page and completion work from $installed"
