#!/usr/bin/env bash
# Builds Release and runs every benchmark: the C++ steps and analyses beside the
# reference transcription, then the Java end-to-end benchmark against the floor,
# without and with AppCDS. Prints one table of medians and ratios and writes it,
# with the machine it came from, to bench/latest-results.md.
#   bench/run.sh [--quick]      --quick: fewer repetitions, for a smoke run
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=21
java_rounds=41
thread_rounds=31
startup_runs=11
if [ "${1:-}" = "--quick" ]; then
  repetitions=3 java_rounds=5 thread_rounds=3 startup_runs=3
fi

scripts/install-deps.sh
build=build/bench-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAN_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target scan-bench scan-bench-java scan-bench-jni-floor \
  marvesta-opt-algo-java-lib scan-java

out="$build/bench/results"
mkdir -p "$out"
results="$out/results.txt"
: >"$results"

# ---- C++: medians of repetitions, the benchmarks' repetitions interleaved at random.
echo "C++ benchmarks ($repetitions repetitions)..." >&2
# The thread counts run longer: starting the threads must not count.
run_cpp() {
  local name=$1 filter=$2 min_time=$3
  "$build/bench/scan-bench" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time="$min_time" \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$name.csv" --benchmark_out_format=csv >"$out/$name.txt" 2>&1
  # name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,...
  awk -F, '/_median"/ {
      name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
      scale = ($5 == "us") ? 1000 : ($5 == "ms") ? 1e6 : 1
      printf "cpp.%s %.1f\n", name, $3 * scale
      if ($7 != "") printf "cpp.%s.items %.1f\n", name, $7
    }' "$out/$name.csv" >>"$results"
}
# ProcessScanStream is the Python benchmark's (bench/python-run.sh).
run_cpp cpp-steps '-ProcessScanThreads|ProcessScanStream' 0.05

# ---- C++ threads: rounds of k = 1, 2, 4, 8 back to back, so that each speedup
# is taken within a round (the machine's load drifts between rounds); medians
# of the rounds' throughputs and speedups.
echo "C++ thread benchmark ($thread_rounds rounds)..." >&2
: >"$out/cpp-threads.csv"
for round in $(seq "$thread_rounds"); do
  "$build/bench/scan-bench" --benchmark_filter=ProcessScanThreads --benchmark_min_time=0.2 \
    --benchmark_format=csv 2>/dev/null | awk -F, -v round="$round" '/ProcessScanThreads/ {
      name = $1; gsub(/"/, "", name); sub(/.*threads:/, "", name); print round, name, $7 }' >>"$out/cpp-threads.csv"
done
# round k items_per_second
awk '
  function median(list, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return (n % 2) ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  { items[$1, $2] = $3; rounds[$1] = 1; ks[$2] = 1 }
  END {
    for (k in ks) {
      n = 0; m = 0
      for (r in rounds) {
        if (!((r, k) in items) || !((r, 1) in items)) continue
        throughput[++n] = items[r, k]; speedup[++m] = items[r, k] / items[r, 1]
      }
      printf "cpp.threads.%s.items %.1f\ncpp.threads.%s.speedup %.3f\n", k, median(throughput, n), k, median(speedup, m)
      delete throughput; delete speedup
    }
  }' "$out/cpp-threads.csv" >>"$results"

# ---- Java: the benchmark without AppCDS, then an archive, then with it.
jar_path=$(sed -n 's/^CLASS_PATH=//p' "$build/bench/java-run.txt")
library_path=$(sed -n 's/^LIBRARY_PATH=//p' "$build/bench/java-run.txt")
archive="$out/app.jsa"
# run_java "JVM options" benchmark arguments…
run_java() {
  local jvm_options=$1
  shift
  # shellcheck disable=SC2086  # the options are words
  java -Xms1g -Xmx1g $jvm_options -Djava.library.path="$library_path" -cp "$jar_path" \
    com.velmora.olvo.bench.EndToEndBenchmark "$@"
}

echo "Java benchmark without AppCDS..." >&2
run_java "" --rounds "$java_rounds" --thread-rounds "$thread_rounds" >"$out/java-plain.txt"
awk '$1 == "RESULT" { print "plain." $2, $3 }' "$out/java-plain.txt" >>"$results"

echo "Java benchmark with AppCDS..." >&2
rm -f "$archive"
run_java "-XX:ArchiveClassesAtExit=$archive" --quick >/dev/null 2>"$out/archive.log"
run_java "-XX:SharedArchiveFile=$archive" --rounds "$java_rounds" --thread-rounds "$thread_rounds" >"$out/java-cds.txt"
awk '$1 == "RESULT" { print "cds." $2, $3 }' "$out/java-cds.txt" >>"$results"

# Start-up: a JVM that loads the library, makes every call once and exits.
startup_median() {
  local times=()
  for _ in $(seq "$startup_runs"); do
    local start end
    start=$(date +%s%N)
    run_java "$1" --quick >/dev/null
    end=$(date +%s%N)
    times+=("$(((end - start) / 1000))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "JVM start-up, $startup_runs runs each..." >&2
echo "plain.startup.us $(startup_median "")" >>"$results"
echo "cds.startup.us $(startup_median "-XX:SharedArchiveFile=$archive")" >>"$results"

# ---- The table.
cpu=$(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -1)
cores=$(nproc)
jdk=$(java -version 2>&1 | head -1)
table="$out/table.md"
awk -v reps="$repetitions" -v rounds="$java_rounds" -v trounds="$thread_rounds" -v cores="$cores" '
  { v[$1] = $2 }
  function has(k) { return (k in v) && v[k] != "" }
  function ns(x) { return sprintf("%.0f", x) }
  function us(x) { return sprintf("%.2f", x / 1000) }
  function verdict(ok) { return ok ? "met" : "**not met**" }
  END {
    printf "C++ (Google Benchmark, median of %d repetitions, randomly interleaved; times in µs per call)\n\n", reps
    print "| subject | baseline | library | reference | speedup | target |"
    print "|---|---|---:|---:|---:|---|"
    split("ProcessScan FScanPreProcess UpSampling SubSampling DisplayCurve Differentiate ComputeBaseline", subjects, " ")
    for (s = 1; s <= 7; s++) {
      for (b = 1; b <= 2; b++) {
        base = (b == 1) ? 1000 : 60000
        lib = "cpp." subjects[s] "/baseline:" base; ref = "cpp.Reference" subjects[s] "/baseline:" base
        if (!has(lib) || !has(ref)) continue
        speedup = v[ref] / v[lib]; target = ""
        if (subjects[s] == "ProcessScan") {
          need = (base == 1000) ? 50 : 100
          target = sprintf("≥ %d×: %s", need, verdict(speedup >= need))
        }
        printf "| %s | %d | %s | %s | %.1f× | %s |\n", subjects[s], base, us(v[lib]), us(v[ref]), speedup, target
      }
    }
    p1 = v["cpp.ProcessScan/baseline:1000"]; p60 = v["cpp.ProcessScan/baseline:60000"]
    printf "\nprocessScan at 60,000 / at 1,000: %.2f (target ≤ 1.2: %s)\n", p60 / p1, verdict(p60 / p1 <= 1.2)

    printf "\nC++ processScan on k threads at once (%d rounds, each running every k; medians, speedups taken within each round)\n\n", trounds
    print "| k | analyses/s | speedup | target ≥ 0.8·k |"
    print "|---:|---:|---:|---|"
    for (k = 1; k <= 8; k *= 2) {
      key = "cpp.threads." k
      if (!has(key ".items")) continue
      sp = v[key ".speedup"]
      printf "| %d | %.0f | %.2f | %s |\n", k, v[key ".items"], sp, (k == 1) ? "" : verdict(sp >= 0.8 * k)
    }

    for (m = 1; m <= 2; m++) {
      mode = (m == 1) ? "plain" : "cds"
      printf "\nJava end to end, %s (median of %d interleaved rounds; µs per call)\n\n", (m == 1) ? "without AppCDS" : "with AppCDS", rounds
      print "| call | baseline | native method | floor | ratio | target ≤ 1.25 |"
      print "|---|---|---:|---:|---:|---|"
      for (b = 1; b <= 2; b++) {
        base = (b == 1) ? 1000 : 60000
        split("algoProcess:algoFloor fScan:gainFloor tScan:gainFloor", pairs, " ")
        for (p = 1; p <= 3; p++) {
          split(pairs[p], pair, ":")
          a = v[mode ".e2e." pair[1] "." base]; f = v[mode ".e2e." pair[2] "." base]
          if (a == "" || f == "") continue
          printf "| %s | %d | %s | %s | %.2f | %s |\n", pair[1], base, us(a), us(f), a / f, verdict(a / f <= 1.25)
        }
      }
      c = v[mode ".e2e.conversion.1000"]; f = v[mode ".e2e.algoFloor.1000"]
      if (c != "") printf "\nThe algoProcess floor, %s µs: converting the samples %s µs, building the result objects %s µs.\n", us(f), us(c), us(f - c)
      printf "\nJava algoProcess and its floor on k threads at once (%s; %d rounds, each running every k; medians, speedups taken within each round)\n\n", (m == 1) ? "without AppCDS" : "with AppCDS", trounds
      print "| k | algoProcess calls/s | speedup | floor calls/s | floor speedup | speedup / floor speedup | target ≥ 0.9 |"
      print "|---:|---:|---:|---:|---:|---:|---|"
      for (k = 1; k <= 8; k *= 2) {
        ak = v[mode ".threads.algoProcess.1000." k]; fk = v[mode ".threads.algoFloor.1000." k]
        if (ak == "" || fk == "") continue
        rel = v[mode ".relative-speedup." k]
        printf "| %d | %.0f | %.2f | %.0f | %.2f | %.2f | %s |\n", k, ak, v[mode ".speedup.algoProcess.1000." k], fk, v[mode ".speedup.algoFloor.1000." k], rel, (k == 1) ? "" : verdict(rel >= 0.9)
      }
    }
    print "\nStart-up (median of the runs): a JVM that loads the library, makes every call once and exits\n"
    print "| | without AppCDS | with AppCDS |"
    print "|---|---:|---:|"
    printf "| whole run, ms | %.0f | %.0f |\n", v["plain.startup.us"] / 1000, v["cds.startup.us"] / 1000
    printf "| first algoProcess call (loads the library), ms | %.2f | %.2f |\n", v["plain.first.algoProcess"] / 1e6, v["cds.first.algoProcess"] / 1e6
  }' "$results" >"$table"

{
  echo "## Benchmarks"
  echo
  echo "\`bench/run.sh\` builds Release and runs every benchmark; this is its latest table."
  echo "The floor is a benchmark-only native that converts the samples and builds the same result"
  echo "objects as the shipped library, from fixed values, without any analysis."
  echo
  echo "Machine: $cpu, $cores cores; $jdk; $(date -u +%Y-%m-%d)."
  echo
  cat "$table"
} >bench/latest-results.md
cat bench/latest-results.md
