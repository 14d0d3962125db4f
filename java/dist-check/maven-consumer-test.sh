#!/bin/sh
# Installs the jar into a fresh local Maven repository with `mvn install:install-file`, builds the
# consumer project against it offline, and runs the result. Maven's plugins come from Debian's
# repository (/usr/share/maven-repo), linked into the local one.
# maven-consumer-test.sh JAR SOURCES_JAR VERSION CONSUMER_DIR WORK_DIR JAVA
set -eu
jar=$1 sources=$2 version=$3 consumer=$4 work=$5 java=$6
rm -rf "$work"
mkdir -p "$work/repo" "$work/tmp"
cp -rs /usr/share/maven-repo/. "$work/repo/"
cat > "$work/settings.xml" <<SETTINGS
<settings><localRepository>$work/repo</localRepository><offline>true</offline></settings>
SETTINGS
mvn="mvn -B -q -o -Dstyle.color=never -s $work/settings.xml"

# The POM inside the jar gives the coordinates: no -DgroupId, -DartifactId or -Dversion needed.
$mvn install:install-file "-Dfile=$jar" "-Dsources=$sources"
installed="$work/repo/com/velmora/olvo/marvesta-opt-algo-java/$version"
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
