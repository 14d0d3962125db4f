#!/bin/sh
# Installs the jar (and its sources jar) into a Maven local repository that works offline: Maven's
# plugins come from Debian's repository (/usr/share/maven-repo), linked into it. Then build with
#   mvn -o -s DIR/settings.xml compile
# The POM inside the jar gives the coordinates. Online, `mvn install:install-file -Dfile=JAR
# -Dsources=SOURCES_JAR` into ~/.m2 does the same.
# maven-install.sh DIR JAR [SOURCES_JAR]   (DIR/repository: the local repository; DIR/settings.xml)
set -eu
[ $# -ge 2 ] || { echo "usage: $0 DIR JAR [SOURCES_JAR]" >&2; exit 2; }
dir=$1 jar=$2 sources=${3:-}
if [ ! -d /usr/share/maven-repo/org/apache/maven/plugins/maven-install-plugin ]; then
  echo "$0: no Maven plugins in /usr/share/maven-repo: install maven and libmaven-install-plugin-java," \
    "libmaven-compiler-plugin-java, libmaven-resources-plugin-java (and libmaven-dependency-plugin-java" \
    "for dependency:build-classpath)" >&2
  exit 1
fi
mkdir -p "$dir/repository"
dir=$(cd "$dir" && pwd)
# Links to Debian's files; links left from an earlier run are replaced.
cp -rs --remove-destination /usr/share/maven-repo/. "$dir/repository/"
cat >"$dir/settings.xml" <<SETTINGS
<settings><localRepository>$dir/repository</localRepository><offline>true</offline></settings>
SETTINGS
mvn -B -q -o -Dstyle.color=never -s "$dir/settings.xml" install:install-file "-Dfile=$jar" \
  ${sources:+"-Dsources=$sources"}
echo "installed into $dir/repository; build with: mvn -o -s $dir/settings.xml compile"
