#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it uses apt-get; otherwise it names what to install and fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  openjdk-17-jdk-headless
  libgtest-dev libbenchmark-dev libfast-float-dev
  junit5 libpicocli-java libjfreechart-java libjfreesvg-java libgoogle-gson-java libcommons-csv-java
  fonts-dejavu-core
  maven libmaven-install-plugin-java libmaven-compiler-plugin-java libmaven-resources-plugin-java libmaven-dependency-plugin-java
  help2man mypy
  binutils valgrind
  python3
  python3-venv python3-pip python3-setuptools python3-wheel python3-build python3-skbuild pybind11-dev python3-pybind11
  python3-numpy python3-pandas python3-matplotlib python3-pytest python3-dask python3-distributed python3-psutil
  python3-h5py python3-zarr python3-xarray
  g++-aarch64-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu g++-riscv64-linux-gnu
  g++-arm-linux-gnueabihf g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix qemu-user wine64 wine32:i386
  pkgconf mono-mcs mono-runtime
  openjdk-17-jdk-headless:arm64 openjdk-17-jdk-headless:ppc64el openjdk-17-jdk-headless:armhf libstdc++6:armhf
)
# The JDKs run under qemu come from Debian's architectures of their own, and so do the armhf
# libraries the armhf tests run on and Wine's 32-bit side. (Debian 12 has no riscv64 JDK, and its
# s390x JDK is of another build than the amd64 one, which it cannot be installed beside.)
foreign_architectures=(arm64 ppc64el armhf i386)

for architecture in "${foreign_architectures[@]}"; do
  if [ "$(id -u)" -eq 0 ] && ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    dpkg --add-architecture "$architecture"
  fi
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  echo "(a package of another architecture, such as :arm64, needs 'sudo dpkg --add-architecture arm64' and 'sudo apt-get update' first)" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}" >&2
