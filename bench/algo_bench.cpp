// Google Benchmark of the analysis steps, each beside its plain reference
// transcription, on assay-like scans at a 1,000- and a 60,000-count baseline.
// bench/run.py runs it with repetitions and reports medians and ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <scanalgo/curve_operations.hpp>
#include <scanalgo/scan_analysis.hpp>

#include "base_commit.hpp"
#include "display_curve.hpp"
#include "path_operations.hpp"
#include "reference_analysis.hpp"
#include "scan_test_support.hpp"

namespace {

using scanalgo::kDerivativeWindow;
using scanalgo::kDisplayBlock;
using scanalgo::kScanSampleCount;
using scanalgo::kUpSamplingFactor;
using scanalgo::SampleVector;

// The intermediate curves of one scan, made once per benchmark.
struct Curves {
    // Input of the whole-analysis benchmarks and of the steps that start from the scan itself; the
    // three curves below derive from it in order, each from the one before.
    SampleVector raw;
    SampleVector upsampled;
    SampleVector display;
    SampleVector firstDerivative;
};

// Reads the baseline from the benchmark's first argument, so a benchmark that calls this has to be
// registered with one, as atBothBaselines does. ProcessScanStream and ProcessScanThreads fix their
// baseline at 1000 and don't call it.
Curves curvesAt(const benchmark::State& state) {
    Curves curves;
    curves.raw = scantest::assayScan(static_cast<double>(state.range(0)));
    // The library's own steps make these curves for the reference benchmarks too, so both sides of
    // a pair start from identical input and their ratio compares the code alone.
    curves.upsampled = scanalgo::upSampling(curves.raw, kScanSampleCount, kUpSamplingFactor);
    curves.display = scanalgo::subSampling(curves.upsampled, kDisplayBlock);
    curves.firstDerivative = scanalgo::differentiate(curves.display, kDerivativeWindow);
    return curves;
}

// ---- Whole analyses -------------------------------------------------------

void ProcessScan(benchmark::State& state) {
    const Curves curves = curvesAt(state);
    for (auto _ : state) {
        scanalgo::AlgoResult result;
        benchmark::DoNotOptimize(scanalgo::processScan(curves.raw, &result));
        benchmark::DoNotOptimize(result.pin120.area);
    }
}

#ifdef SCAN_BENCH_BASE_COMMIT
// processScan as the core was at SCAN_BENCH_BASE_COMMIT, called as ProcessScan
// calls today's; bench/run.py interleaves the two.
void ProcessScanAtBaseCommit(benchmark::State& state) {
    const Curves curves = curvesAt(state);
    state.SetLabel(SCAN_BENCH_BASE_COMMIT);
    for (auto _ : state) {
        float area = 0.0f;
        benchmark::DoNotOptimize(basecommit::processScan(curves.raw, area));
        benchmark::DoNotOptimize(area);
    }
}
#endif

// processScan over 10,000 different scans in turn (48 MB, beyond the caches),
// as an archive of scans is analysed: beside the one scan above, the figure to
// hold bench/python_bench.py's 100,000 generated scans against.
void ProcessScanStream(benchmark::State& state) {
    // Google Benchmark may call this function several times while it settles the iteration count,
    // and again for repetitions. The static is filled on the first call and reused: 10,000 scans ×
    // 1200 samples × 4 bytes = 48,000,000 bytes.
    static const std::vector<SampleVector> scans = [] {
        std::vector<SampleVector> all;
        for (std::uint64_t seed = 1; seed <= 10000; ++seed) all.push_back(scantest::assayScan(1000.0, seed));
        return all;
    }();
    std::size_t next = 0;
    for (auto _ : state) {
        scanalgo::AlgoResult result;
        benchmark::DoNotOptimize(scanalgo::processScan(scans[next], &result));
        benchmark::DoNotOptimize(result.pin120.area);
        // Wraps at the end: 9998 goes to 9999, then 9999 + 1 equals the size and gives 0. A run
        // longer than 10,000 iterations goes round the archive again.
        next = next + 1 == scans.size() ? 0 : next + 1;
    }
}

void ReferenceProcessScan(benchmark::State& state) {
    const Curves curves = curvesAt(state);
    for (auto _ : state) {
        scanalgo::AlgoResult result;
        benchmark::DoNotOptimize(scanreference::referenceProcessScan(curves.raw, &result));
        benchmark::DoNotOptimize(result.pin120.area);
    }
}

void FScanPreProcess(benchmark::State& state) {
    const Curves curves = curvesAt(state);
    for (auto _ : state) {
        scanalgo::PreProcessResult result;
        // The three numbers must stay equal to those in ReferenceFScanPreProcess, or the pair no
        // longer measures the same request.
        benchmark::DoNotOptimize(scanalgo::fScanPreProcess(curves.raw, 100, 1500, 3000, &result));
        benchmark::DoNotOptimize(result.suggestScanGain);
    }
}

void ReferenceFScanPreProcess(benchmark::State& state) {
    const Curves curves = curvesAt(state);
    for (auto _ : state) {
        scanalgo::PreProcessResult result;
        benchmark::DoNotOptimize(scanreference::referenceFScanPreProcess(curves.raw, 100, 1500, 3000, &result));
        benchmark::DoNotOptimize(result.suggestScanGain);
    }
}

// ---- The steps --------------------------------------------------------------

template <typename Step>
void runStep(benchmark::State& state, Step step) {
    for (auto _ : state) {
        // The output lives for one iteration, so allocating and freeing its storage counts as part
        // of the step.
        auto output = step();
        benchmark::DoNotOptimize(output);
        // DoNotOptimize exposes the output object; this makes the compiler treat memory reachable
        // from it as read, so the writes of the samples themselves can't be dropped.
        benchmark::ClobberMemory();
    }
}

void UpSampling(benchmark::State& state) {
    const Curves c = curvesAt(state);
    // Capturing by reference is enough because runStep finishes before c goes out of scope.
    runStep(state, [&] { return scanalgo::upSampling(c.raw, kScanSampleCount, kUpSamplingFactor); });
}
void ReferenceUpSampling(benchmark::State& state) {
    const Curves c = curvesAt(state);
    runStep(state, [&] { return scanreference::referenceUpSampling(c.raw, kScanSampleCount, kUpSamplingFactor); });
}
void SubSampling(benchmark::State& state) {
    const Curves c = curvesAt(state);
    runStep(state, [&] { return scanalgo::subSampling(c.upsampled, kDisplayBlock); });
}
void ReferenceSubSampling(benchmark::State& state) {
    const Curves c = curvesAt(state);
    runStep(state, [&] { return scanreference::referenceSubSampling(c.upsampled, kDisplayBlock); });
}
// The analysis's display curve straight from the scan, beside the two steps it replaces.
void DisplayCurve(benchmark::State& state) {
    const Curves c = curvesAt(state);
    // The path lookup sits inside the lambda, so it's timed with the step.
    runStep(state, [&] { return scanalgo::displayCurve(c.raw, scanalgo::defaultVectorPath()); });
}
void ReferenceDisplayCurve(benchmark::State& state) {
    const Curves c = curvesAt(state);
    runStep(state, [&] {
        // The upsampled curve is a temporary here, so its allocation and release count too, unlike
        // in ReferenceSubSampling, which gets it ready made.
        return scanreference::referenceSubSampling(
            scanreference::referenceUpSampling(c.raw, kScanSampleCount, kUpSamplingFactor), kDisplayBlock);
    });
}
// Both differentiations of one analysis: the display curve, then its derivative.
void Differentiate(benchmark::State& state) {
    const Curves c = curvesAt(state);
    runStep(state, [&] {
        // The second call reads the prepared derivative, not the first call's output, so the two
        // are independent. Returning both as a pair keeps either from being optimised away.
        return std::make_pair(scanalgo::differentiate(c.display, kDerivativeWindow),
                              scanalgo::differentiate(c.firstDerivative, kDerivativeWindow));
    });
}
void ReferenceDifferentiate(benchmark::State& state) {
    const Curves c = curvesAt(state);
    runStep(state, [&] {
        return std::make_pair(scanreference::referenceDifferentiate(c.display, kDerivativeWindow),
                              scanreference::referenceDifferentiate(c.firstDerivative, kDerivativeWindow));
    });
}
void ComputeBaseline(benchmark::State& state) {
    const Curves c = curvesAt(state);
    runStep(state, [&] { return scanalgo::computeBaseline(c.display); });
}
void ReferenceComputeBaseline(benchmark::State& state) {
    const Curves c = curvesAt(state);
    // The transcription makes one pass per baseline limit, in steps of 50, so its time depends on
    // the curve's level and the two baselines can give very different ratios.
    runStep(state, [&] { return scanreference::referenceComputeBaseline(c.display); });
}

// ---- Threads ----------------------------------------------------------------

// Independent analyses on k threads at once; items_per_second is the throughput,
// so the speedup with k threads is its ratio to the one-thread figure.
void ProcessScanThreads(benchmark::State& state) {
    // The library runs this function once on each thread, so every thread has its own scan and
    // result.
    const SampleVector raw = scantest::assayScan(1000.0);
    for (auto _ : state) {
        scanalgo::AlgoResult result;
        benchmark::DoNotOptimize(scanalgo::processScan(raw, &result));
        benchmark::DoNotOptimize(result.pin120.area);
    }
    // Each thread reports its own iterations and the library adds them up. If 4 threads do 1000
    // each in 0.5 s, that's 8000 items per second; one thread doing 1000 in 0.5 s gives 2000, a
    // speedup of 4.
    state.SetItemsProcessed(state.iterations());
}

// Registers two runs per benchmark, and the argument name appears in the reported name, as in
// baseline:1000.
void atBothBaselines(benchmark::internal::Benchmark* b) { b->ArgName("baseline")->Arg(1000)->Arg(60000); }

void threadCounts(benchmark::internal::Benchmark* b) {
    // hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps the
    // one-thread run that speedups are measured against.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int threads : {1, 2, 4, 8}) {
        // Skips counts above the hardware's: with 6 it registers 1, 2 and 4.
        if (threads <= cores) b->Threads(threads);
    }
    // Bases the rate on elapsed time. The default is CPU time, which doesn't tell how long the
    // threads took together.
    b->UseRealTime();
}

}  // namespace

BENCHMARK(ProcessScan)->Apply(atBothBaselines);
#ifdef SCAN_BENCH_BASE_COMMIT
BENCHMARK(ProcessScanAtBaseCommit)->Apply(atBothBaselines);
#endif
BENCHMARK(ProcessScanStream);
BENCHMARK(ReferenceProcessScan)->Apply(atBothBaselines);
BENCHMARK(FScanPreProcess)->Apply(atBothBaselines);
BENCHMARK(ReferenceFScanPreProcess)->Apply(atBothBaselines);
BENCHMARK(UpSampling)->Apply(atBothBaselines);
BENCHMARK(ReferenceUpSampling)->Apply(atBothBaselines);
BENCHMARK(SubSampling)->Apply(atBothBaselines);
BENCHMARK(ReferenceSubSampling)->Apply(atBothBaselines);
BENCHMARK(DisplayCurve)->Apply(atBothBaselines);
BENCHMARK(ReferenceDisplayCurve)->Apply(atBothBaselines);
BENCHMARK(Differentiate)->Apply(atBothBaselines);
BENCHMARK(ReferenceDifferentiate)->Apply(atBothBaselines);
BENCHMARK(ComputeBaseline)->Apply(atBothBaselines);
BENCHMARK(ReferenceComputeBaseline)->Apply(atBothBaselines);
BENCHMARK(ProcessScanThreads)->Apply(threadCounts);

BENCHMARK_MAIN();
