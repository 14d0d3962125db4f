#!/usr/bin/env bash
# The JNI library on an older glibc than this machine's: downloads Debian 11's glibc 2.31 and
# JDK 17 (with the C++ runtime and zlib the JDK needs) for x86-64 and arm64 from the Debian
# archive this machine uses, unpacks them into build/old-glibc, and runs the Java tests there
# against the libraries of the release build and of the linux-aarch64 build (under qemu). Not part
# of scripts/test.sh: it downloads about 90 MB. The floor itself (2.17) is checked on every build
# by the glibc-floor tests; Debian has no release with a glibc that old.
#   scripts/test-old-glibc.sh
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD/build/old-glibc
suite=bullseye
packages=(libc6 libstdc++6 libgcc-s1 zlib1g openjdk-17-jre-headless)

# This machine's Debian archive, with the older suite.
archive=$(sed -n 's/^URIs:[ \t]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$archive" ] || archive=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $suite main" >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Architectures::=amd64
             -o APT::Architectures::=arm64 -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >/dev/null

run_java_tests() {  # ARCHITECTURE TRIPLET EMULATOR BUILD
  local root="$work/root-$1"
  rm -rf "$root"
  for package in "${packages[@]}"; do
    version=$(apt-cache "${apt_options[@]}" madison "$package" | awk -F'|' '{ gsub(/ /, "", $2); print $2; exit }')
    (cd "$work/debs" && apt-get "${apt_options[@]}" download "$package:$1=$version" >/dev/null)
    dpkg-deb -x "$work/debs/${package}_${version/:/%3a}_$1.deb" "$root"
  done
  local java="$work/java-$1"
  # Debian 11's JDK through Debian 11's loader, which keeps it and the library on glibc 2.31.
  printf '#!/bin/sh\nexec %s %s --library-path %s %s "$@"\n' "$3" "$root/lib/$2/ld-2.31.so" \
    "$root/lib/$2:$root/usr/lib/$2" "$root/usr/lib/jvm/java-17-openjdk-$1/bin/java" >"$java"
  chmod +x "$java"
  "$java" -version 2>&1 | head -1
  local build=$PWD/$4
  cmake -D "JAVA=$java" -D "LIBRARY_PATH=$build/native" \
        -D "CLASS_PATH=$build/java/scan-java-tests.jar:$build/java/marvesta-opt-algo-java-classes.jar:$build/java/scan-test-support.jar" \
        -D JUNIT_CONSOLE=/usr/share/java/junit-platform-console-standalone.jar \
        -P cmake/RunJavaTests.cmake >"$work/java-tests-$1.log" 2>&1 ||
    { cat "$work/java-tests-$1.log" >&2; exit 1; }
  grep -E 'tests (successful|failed)' "$work/java-tests-$1.log"
}

run_java_tests amd64 x86_64-linux-gnu "" build/release
run_java_tests arm64 aarch64-linux-gnu qemu-aarch64 build/linux-aarch64
