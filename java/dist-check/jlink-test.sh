#!/bin/sh
# Compiles the consumer application as a module against the jar, links both into a run-time
# image with jlink, and runs an analysis with the image's launcher from another folder; with
# NEWEST_JAVA, runs it from the module path under that java too, with the native-access flag the
# README gives, and nothing may reach standard error.
# jlink-test.sh JAR CONSUMER_DIR WORK_DIR JDK_HOME [NEWEST_JAVA]
set -eu
jar=$1 consumer=$2 work=$3 jdk=$4 newest=${5:-}
rm -rf "$work"
mkdir -p "$work/classes" "$work/tmp" "$work/elsewhere"
sources=$(find "$consumer/src/main/java" -name '*.java')
# shellcheck disable=SC2086
"$jdk/bin/javac" --release 17 --module-path "$jar" -d "$work/classes" $sources
"$jdk/bin/jlink" --module-path "$jar:$work/classes:$jdk/jmods" --add-modules com.example.scanapp \
  --launcher scan-app=com.example.scanapp/com.example.scanapp.ScanApp \
  --no-header-files --no-man-pages --strip-debug --output "$work/image"
modules=$("$work/image/bin/java" --list-modules)
case $modules in
  *com.velmora.olvo*) ;;
  *) echo "the image lacks the module com.velmora.olvo: $modules" >&2; exit 1 ;;
esac
cd "$work/elsewhere"
expect_peaks() {
  echo "$2"
  case $2 in
    *"pin120=PeakInfo{findPeak=true, peakPos=12"*) ;;
    *) echo "$1 did not find the peak" >&2; exit 1 ;;
  esac
  case $2 in
    *"ScanBatch: findPeak=true, peakPos=12"*) ;;
    *) echo "$1 did not find the peak through ScanBatch" >&2; exit 1 ;;
  esac
}
expect_peaks "the linked image" "$(JDK_JAVA_OPTIONS="-Djava.io.tmpdir=$work/tmp" "$work/image/bin/scan-app" 2>&1)"
if [ -n "$newest" ]; then
  out=$("$newest" --enable-native-access=com.velmora.olvo "-Djava.io.tmpdir=$work/tmp" \
    --module-path "$jar:$work/classes" -m com.example.scanapp/com.example.scanapp.ScanApp 2>"$work/newest.err")
  expect_peaks "the module path under $newest" "$out"
  [ ! -s "$work/newest.err" ] || { echo "$newest wrote to standard error:" >&2; cat "$work/newest.err" >&2; exit 1; }
fi
[ -z "$(ls -A "$work/tmp")" ] || { echo "the loader left files behind in $work/tmp" >&2; exit 1; }
