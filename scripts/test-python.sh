#!/usr/bin/env bash
# The Python package: installs it offline into a fresh venv (scripts/python-venv.sh), checks that
# its copy of scan-algo was compiled with the options of BUILD, runs its pytest suite (the
# cross-checks against BUILD's JNI library in a JVM, its tool and its reference transcription
# included, and BUILD's C library, installed, through ctypes), and installs a wheel made by `python3 -m build` into a second fresh venv; checks the
# glibc floor of the extension in both.
#   scripts/test-python.sh [BUILD]
# BUILD is a folder of a native build with the Java tests and the tool. Without it, the release
# preset's build, build/release, is configured and brought up to date first.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  build=build/release
  cmake --preset release >/dev/null
  cmake --build --preset release
else
  build=$1
  for needed in CMakeCache.txt compile_commands.json java/marvesta-opt-algo-java.jar tests/reference-results bin/scan-analysis; do
    [ -e "$build/$needed" ] || { echo "$build has no $needed: build it with the release preset first, or leave BUILD out" >&2; exit 1; }
  done
fi
python=/usr/bin/python3
work=build/python
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

rm -rf "$work"
mkdir -p "$work"
venv_python=$(scripts/python-venv.sh "$work/venv")

# The extension loads on old glibc and needs no C++ runtime of the system.
check_glibc_floor() {
  cmake -D "LIBRARIES=$(ls "$1"/lib/python3*/site-packages/scananalysis/_core*.so)" -D OBJDUMP=objdump -D "PROCESSOR=$(uname -m)" \
        -P cmake/CheckGlibcFloor.cmake
}
check_glibc_floor "$work/venv"

# The same compiler options for every scan-algo object in both builds.
"$python" scripts/compare-compile-flags.py scan-algo "$build" "$(dirname python/_skbuild/*/cmake-build/compile_commands.json)"

# The C library as BUILD installs it, for its ctypes test.
cmake --install "$build" --prefix "$work/c-prefix" >/dev/null

java=$(sed -n 's/^Java_JAVA_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
# From the top folder, where `import scananalysis` cannot find the source folder.
SCAN_ANALYSIS_JAVA="$java" \
SCAN_ANALYSIS_JAR="$build/java/marvesta-opt-algo-java.jar" \
SCAN_ANALYSIS_JNI_LIBRARY="$PWD/$build/native/libmarvesta-opt-algo-java-lib.so" \
SCAN_REFERENCE_RESULTS="$build/tests/reference-results" \
SCAN_ANALYSIS_TOOL="$build/bin/scan-analysis" \
SCAN_C_LIBRARY="$PWD/$work/c-prefix/lib/libscanalgo.so.1" \
MPLBACKEND=Agg \
  "$venv_python" -m pytest -p no:cacheprovider -q -r s python/tests

# python/README.md's example, from another folder.
(cd "$work" && venv/bin/python "$OLDPWD/python/examples/analyze_examples.py" example-plot.png >/dev/null)

# The types: Debian's mypy (strict) passes python/README.md's example and flags every call of
# tests/type_checks/misuse.py, against the installed package; the extension's stub matches the module.
"$venv_python" -m mypy --config-file python/mypy.ini --cache-dir "$work/mypy-cache" \
  python/examples/analyze_examples.py python/tests/type_checks/misuse.py
"$venv_python" -m mypy.stubtest --mypy-config-file python/mypy.ini \
  --allowlist python/stubtest-allowlist.txt scananalysis._core

# A wheel, installed into a venv of its own and used from outside the tree.
"$python" -m build --no-isolation --wheel --outdir "$work/dist" ./python >"$work/wheel.log" 2>&1 ||
  { cat "$work/wheel.log" >&2; exit 1; }
"$python" -m venv --system-site-packages "$work/wheel-venv"
"$work/wheel-venv/bin/pip" install --quiet --no-index "$work"/dist/scananalysis-*.whl
check_glibc_floor "$work/wheel-venv"
(cd "$work" && wheel-venv/bin/python -c '
import numpy as np, scananalysis
analysis = scananalysis.analyze(np.full((2, 1200), 1000.0, dtype=np.float32))
assert analysis.display.shape == (2, 250) and not analysis.found.any()
print("wheel:", scananalysis.__file__)')
