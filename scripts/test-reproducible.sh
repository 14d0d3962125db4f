#!/usr/bin/env bash
# Two clean clones of the commit checked out, in folders of different names and depths, built one
# after the other: the JNI library, the static library, the jars and the wheel must be the same,
# byte for byte. (Uncommitted changes are not in the clones: commit first.)
#   scripts/test-reproducible.sh [WORK_DIR]   (default build/reproducible)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-build/reproducible}")
commit=$(git rev-parse HEAD)
python=/usr/bin/python3
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
artifacts=(
  build/library/native/libmarvesta-opt-algo-java-lib.so
  build/library/native/libmarvesta-scan-batch-java-lib.so
  build/library/lib-algo/libscan-algo.a
  build/library/java/marvesta-opt-algo-java.jar
  build/library/java/marvesta-opt-algo-java-classes.jar
  build/library/java/marvesta-opt-algo-java-sources.jar
)

rm -rf "$work"
build_clone() {
  local clone=$1
  git clone -q --no-checkout "$PWD" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  (cd "$clone" && cmake --preset library >/dev/null && cmake --build --preset library --target scan-java-jar >/dev/null)
  "$python" -m build --no-isolation --wheel --outdir "$clone/dist" "$clone/python" >"$clone/wheel.log" 2>&1 ||
    { cat "$clone/wheel.log" >&2; exit 1; }
}
first="$work/one/scan-analysis"
second="$work/two/a/longer/path/other-name"
build_clone "$first"
build_clone "$second"

status=0
wheel=$(cd "$first" && ls dist/scananalysis-*.whl)
for artifact in "${artifacts[@]}" "$wheel"; do
  if cmp -s "$first/$artifact" "$second/$artifact"; then
    echo "same: $artifact"
  else
    echo "differs: $artifact" >&2
    status=1
  fi
done
if grep -l -r -a -F -e "$work" "$first/build/library/native" "$first/build/library/java"/*.jar "$first/dist"; then
  echo "the files above hold the build's path" >&2
  status=1
fi
exit $status
