// Analyses from several threads while others read the published context. Built
// with SCAN_TSAN: ThreadSanitizer reports any race, and the checks here catch
// what a race would do to the numbers (a result or a context mixed from two scans).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "scan_analysis.hpp"

namespace scanalgo {
namespace {

// Compares bytes, so a NaN equals the same NaN and -0 differs from +0. The empty check keeps
// memcmp from getting the null pointer an empty vector may return.
bool sameBits(const SampleVector& a, const SampleVector& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool samePeak(const PeakResult& a, const PeakResult& b) {
    return a.findPeak == b.findPeak && sameBits(a.area, b.area) && a.peakPos == b.peakPos &&
           a.peakStartPos == b.peakStartPos && a.peakEndPos == b.peakEndPos;
}

bool sameResult(const AlgoResult& a, const AlgoResult& b) {
    return sameBits(a.input, b.input) && sameBits(a.displayData, b.displayData) && samePeak(a.pin040, b.pin040) &&
           samePeak(a.pin080, b.pin080) && samePeak(a.pin120, b.pin120) && samePeak(a.pin160, b.pin160) &&
           samePeak(a.pin200, b.pin200);
}

bool sameContext(const AnalysisContext& a, const AnalysisContext& b) {
    return sameBits(a.subsampled, b.subsampled) && sameBits(a.curve, b.curve) &&
           sameBits(a.firstDerivative, b.firstDerivative) && sameBits(a.secondDerivative, b.secondDerivative) &&
           sameBits(a.baseline, b.baseline);
}

// Peaks in different windows, noise, and broken samples: every scan's context differs.
std::vector<SampleVector> variedScans() {
    std::mt19937 random(20261223u);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    std::vector<SampleVector> scans;
    for (int i = 0; i < 12; ++i) {
        SampleVector scan(kScanSampleCount);
        // Display points are 4.8 samples apart, so the peak falls near display point 40, 80, 120,
        // 160 or 200: i = 0 gives sample 194.3, i = 4 gives 962.3.
        const double centre = 4.8 * (40 + 40 * (i % 5)) + 2.3;
        for (std::size_t r = 0; r < scan.size(); ++r) {
            const double distance = static_cast<double>(r) - centre;
            scan[r] = static_cast<float>(500.0 * i + 6000.0 * std::exp(-distance * distance / 450.0)) + noise(random);
        }
        // For i = 1, 5 and 9 the NaN lands on samples 100, 500 and 900, all inside the scan.
        if (i % 4 == 1) scan[static_cast<std::size_t>(100 * i)] = std::numeric_limits<float>::quiet_NaN();
        if (i % 4 == 2) scan[7] = std::numeric_limits<float>::infinity();
        scans.push_back(scan);
    }
    return scans;
}

TEST(ConcurrentAnalyses, EqualAnalysesAloneAndPublishWholeContexts) {
    const std::vector<SampleVector> scans = variedScans();
    std::vector<AlgoResult> alone(scans.size());
    std::vector<AnalysisContext> contexts(scans.size());
    // The expected results are made on one thread before any other starts; afterwards the threads
    // only read them, so they need no lock.
    for (std::size_t i = 0; i < scans.size(); ++i) analyseScan(scans[i], &alone[i], contexts[i]);

    constexpr int kAnalysers = 4;
    constexpr int kReaders = 2;
    constexpr int kAnalysesEach = 250;
    // Set to the full count before any thread starts, so a reader cannot see 0 while analysers are
    // still to be launched.
    std::atomic<int> analysersLeft{kAnalysers};
    std::atomic<int> wrongResults{0};
    std::atomic<int> tornContexts{0};
    std::atomic<int> contextsRead{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kAnalysers; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kAnalysesEach; ++k) {
                // The factor 7 starts the four analysers on scans 0, 7, 2 and 9, so that threads
                // running together tend to publish different contexts.
                const std::size_t i = static_cast<std::size_t>(t * 7 + k) % scans.size();
                AlgoResult result;
                if (processScan(scans[i], &result) != kDone || !sameResult(result, alone[i])) ++wrongResults;
            }
            --analysersLeft;
        });
    }
    for (int t = 0; t < kReaders; ++t) {
        threads.emplace_back([&] {
            // Reading before testing the count gives each reader at least one context even if the
            // analysers have finished, which the later check on contextsRead relies on.
            do {
                AnalysisContext published;
                getAnalysisContext(published);
                bool whole = published.curve.empty();  // nothing published yet
                // The twelve contexts differ, so one mixed from two scans should equal none of
                // them.
                for (const AnalysisContext& context : contexts) whole = whole || sameContext(published, context);
                if (!whole) ++tornContexts;
                ++contextsRead;
            } while (analysersLeft.load() > 0);
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(tornContexts.load(), 0);
    EXPECT_GT(contextsRead.load(), 0);
    AnalysisContext last;
    getAnalysisContext(last);
    // After the joins at least one analysis has published, so here an empty context no longer
    // counts as whole.
    bool whole = false;
    for (const AnalysisContext& context : contexts) whole = whole || sameContext(last, context);
    EXPECT_TRUE(whole);
}

}  // namespace
}  // namespace scanalgo
