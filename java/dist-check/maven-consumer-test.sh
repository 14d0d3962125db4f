#!/bin/sh
# Installs the jar into a fresh local Maven repository with scripts/maven-install.sh (offline, the
# plugins from Debian's repository), builds the consumer project against it offline, and runs the
# result.
# maven-consumer-test.sh JAR SOURCES_JAR VERSION CONSUMER_DIR WORK_DIR JAVA
set -eu
jar=$1 sources=$2 version=$3 consumer=$4 work=$5 java=$6
install=$(cd "$(dirname "$0")/../../scripts" && pwd)/maven-install.sh
rm -rf "$work"
mkdir -p "$work/tmp"
"$install" "$work/maven" "$jar" "$sources"
mvn="mvn -B -q -o -Dstyle.color=never -s $work/maven/settings.xml"
installed="$work/maven/repository/com/velmora/olvo/marvesta-opt-algo-java/$version"
cmp "$jar" "$installed/marvesta-opt-algo-java-$version.jar"
cmp "$sources" "$installed/marvesta-opt-algo-java-$version-sources.jar"

cp -r "$consumer" "$work/app"
cd "$work/app"
$mvn "-Dscan.version=$version" compile dependency:build-classpath -Dmdep.outputFile=class-path.txt
[ "$(cat class-path.txt)" = "$installed/marvesta-opt-algo-java-$version.jar" ] || {
  echo "unexpected class path: $(cat class-path.txt)" >&2; exit 1; }
out=$("$java" "-Djava.io.tmpdir=$work/tmp" -cp "target/classes:$(cat class-path.txt)" com.example.scanapp.ScanApp)
echo "$out"
case $out in
  *"pin120=PeakInfo{findPeak=true, peakPos=12"*) ;;
  *) echo "the Maven-built application did not find the peak" >&2; exit 1 ;;
esac
case $out in
  *"ScanBatch: findPeak=true, peakPos=12"*) ;;
  *) echo "the Maven-built application did not find the peak through ScanBatch" >&2; exit 1 ;;
esac
