#!/usr/bin/env bash
# The Python package: installs it offline into a fresh venv made from Debian's
# python3, checks that its copy of scan-algo was compiled with the options of
# BUILD (default build/release, built by scripts/test.sh), runs its pytest
# suite (the cross-checks against BUILD's JNI library in a JVM and against the
# reference transcription included), and installs a wheel made by
# `python3 -m build` into a second fresh venv; checks the glibc floor of the
# extension in both.
#   scripts/test-python.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
# The first python3 on PATH may be an interpreter without Debian's packages.
python=/usr/bin/python3
work=build/python
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

rm -rf "$work"
mkdir -p "$work"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation ./python

# The extension loads on old glibc and needs no C++ runtime of the system.
check_glibc_floor() {
  cmake -D "LIBRARIES=$(ls "$1"/lib/python3*/site-packages/scananalysis/_core*.so)" -D OBJDUMP=objdump \
        -P cmake/CheckGlibcFloor.cmake
}
check_glibc_floor "$work/venv"

# The same compiler options for every scan-algo object in both builds.
scan_algo_flags() {
  awk 'match($0, /^build ([^ ]*\/)?lib-algo\/CMakeFiles\/scan-algo\.dir\/[^ :]*/) {
         object = substr($0, RSTART, RLENGTH); sub(/.*scan-algo\.dir\//, "", object) }
       object != "" && /^  FLAGS = / { print object, $0; object = "" }' "$1" | sort
}
skbuild_ninja=$(ls python/_skbuild/*/cmake-build/build.ninja)
if ! diff <(scan_algo_flags "$build/build.ninja") <(scan_algo_flags "$skbuild_ninja"); then
  echo "the package compiled scan-algo with other options than $build" >&2
  exit 1
fi
[ -n "$(scan_algo_flags "$build/build.ninja")" ] || { echo "no scan-algo objects in $build/build.ninja" >&2; exit 1; }

java=$(sed -n 's/^Java_JAVA_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
# From the top folder, where `import scananalysis` cannot find the source folder.
SCAN_ANALYSIS_JAVA="$java" \
SCAN_ANALYSIS_JAR="$build/java/marvesta-opt-algo-java.jar" \
SCAN_ANALYSIS_JNI_LIBRARY="$PWD/$build/native/libmarvesta-opt-algo-java-lib.so" \
SCAN_REFERENCE_RESULTS="$build/tests/reference-results" \
SCAN_ANALYSIS_TOOL="$build/bin/scan-analysis" \
MPLBACKEND=Agg \
  "$work/venv/bin/python" -m pytest -p no:cacheprovider -q -r s python/tests

# python/README.md's example, from another folder.
(cd "$work" && venv/bin/python "$OLDPWD/python/examples/analyze_examples.py" example-plot.png >/dev/null)

# The types: Debian's mypy (strict) passes python/README.md's example and flags every call of
# tests/type_checks/misuse.py, against the installed package; the extension's stub matches the module.
"$work/venv/bin/python" -m mypy --config-file python/mypy.ini --cache-dir "$work/mypy-cache" \
  python/examples/analyze_examples.py python/tests/type_checks/misuse.py
"$work/venv/bin/python" -m mypy.stubtest --mypy-config-file python/mypy.ini \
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
