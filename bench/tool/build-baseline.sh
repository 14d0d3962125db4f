#!/usr/bin/env bash
# Builds the scan-analysis tool of an older commit from git, to run beside today's on the same
# library: its Java sources compiled against this build's classes jar and the same Debian jars.
#   bench/tool/build-baseline.sh COMMIT BUILD_DIR     prints the class path of the old tool
set -euo pipefail
commit=$1
build=$(cd "$2" && pwd)
cd "$(dirname "$0")/../.."

out="$build/baseline-$commit"
classes_jar="$build/java/marvesta-opt-algo-java-classes.jar"
[ -f "$classes_jar" ] || { echo "no $classes_jar: build $build first" >&2; exit 1; }
libraries=""
for jar in picocli jfreechart jcommon org.jfree.svg gson commons-csv; do libraries="$libraries:/usr/share/java/$jar.jar"; done

if [ ! -f "$out/scan-analysis.jar" ]; then
  rm -rf "$out" && mkdir -p "$out/src" "$out/classes"
  git archive "$commit" tools/scan-analysis/src tools/scan-analysis/BuildInfo.java.in | tar -x -C "$out/src"
  info="$out/src/tools/scan-analysis/src/com/velmora/olvo/tools/scananalysis/BuildInfo.java"
  sed 's/@PROJECT_VERSION@/baseline/' "$out/src/tools/scan-analysis/BuildInfo.java.in" >"$info"
  javac -nowarn -d "$out/classes" -cp "$classes_jar$libraries" $(find "$out/src/tools/scan-analysis/src" -name '*.java')
  jar cf "$out/scan-analysis.jar" -C "$out/classes" .
fi
echo "$out/scan-analysis.jar:$classes_jar$libraries"
