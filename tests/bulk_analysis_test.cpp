// Bulk analyses and advice: every row equals the single-scan operation's
// result on any number of threads, and the published context stays as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include <scanalgo/bulk_analysis.hpp>

#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

using scantest::sameBits;
using scantest::sameContext;
using scantest::samePeak;

constexpr std::size_t kSamples = static_cast<std::size_t>(kScanSampleCount);
constexpr std::size_t kPoints = static_cast<std::size_t>(kDisplayPointCount);

// Scans of every kind the analysis meets: peaks on and off the centres, noise,
// flat, NaN, ±∞ and values beyond the int range.
std::vector<SampleVector> variedScans(std::size_t count) {
    // The fixed seed makes each call repeatable: variedScans(37) gives the same scans as the first
    // 37 of variedScans(300).
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3e38f, -5e9f, 16777217.0f};
    std::vector<SampleVector> scans;
    for (std::size_t s = 0; s < count; ++s) {
        // The offset runs from -15 to 15 in steps of 3 and repeats after 11 scans: the first peak
        // moves from 25 to 55 while the second moves from 135 to 105.
        const double offset = static_cast<double>(s % 11) * 3.0 - 15.0;
        SampleVector scan = scantest::gaussianScan(500.0 + 37.0 * static_cast<double>(s),
                                                   {{40.0 + offset, 4000.0, 12.0}, {120.0 - offset, 900.0, 20.0}});
        if (s % 3 == 1) {
            for (float& sample : scan) sample += noise(random);
        }
        // Set after the noise, which a finite special value would otherwise pick up. Scan 2, for
        // example, gets −∞ at sample 194.
        if (s % 4 == 2) scan[(s * 97) % kSamples] = specials[s % std::size(specials)];
        scans.push_back(scan);
    }
    return scans;
}

// Copies the scans end to end, the layout the bulk calls read: scan s starts at s * kSamples. The
// vector must outlive the call that gets its data().
std::vector<float> laidOut(const std::vector<SampleVector>& scans) {
    std::vector<float> all;
    for (const SampleVector& scan : scans) all.insert(all.end(), scan.begin(), scan.end());
    return all;
}

// Owns the output arrays of one bulk call. Numeric cells start at -1 and flags at false, so a cell
// that analyseScans leaves out differs from any expected value other than these.
struct Rows {
    explicit Rows(std::size_t count)
        : display(count * kPoints, -1.0f),
          findPeak(new bool[count * kPeakWindowCount]()),
          peakPos(count * kPeakWindowCount, -1),
          peakStartPos(count * kPeakWindowCount, -1),
          peakEndPos(count * kPeakWindowCount, -1),
          area(count * kPeakWindowCount, -1.0f) {}

    // Hands out pointers into this object, so the Rows must stay alive and unresized while they
    // are used. The order follows the members of ScanAnalyses, with area last.
    ScanAnalyses out() {
        return {display.data(), findPeak.get(), peakPos.data(), peakStartPos.data(), peakEndPos.data(), area.data()};
    }

    // Gathers one window's cells into a PeakResult for samePeak. The windows of a scan lie side by
    // side: with five windows, row 2 and window 1 is cell 11. Here area comes second, unlike in
    // out().
    PeakResult peak(std::size_t row, std::size_t window) const {
        const std::size_t cell = row * kPeakWindowCount + window;
        return {findPeak[cell], area[cell], peakPos[cell], peakStartPos[cell], peakEndPos[cell]};
    }

    std::vector<float> display;
    std::unique_ptr<bool[]> findPeak;  // std::vector<bool> has no bool array
    std::vector<std::int32_t> peakPos, peakStartPos, peakEndPos;
    std::vector<float> area;
};

// Runs processScan afresh for each scan and stops at the first difference. As processScan
// publishes its context, this helper must not run between the two context reads of the next test.
testing::AssertionResult sameAsProcessScan(const std::vector<SampleVector>& scans, const Rows& rows) {
    for (std::size_t s = 0; s < scans.size(); ++s) {
        AlgoResult expected;
        if (processScan(scans[s], &expected) != kDone) return testing::AssertionFailure() << "scan " << s;
        const SampleVector display(rows.display.begin() + static_cast<std::ptrdiff_t>(s * kPoints),
                                   rows.display.begin() + static_cast<std::ptrdiff_t>((s + 1) * kPoints));
        if (const auto same = sameBits(display, expected.displayData); !same) {
            return testing::AssertionFailure() << "scan " << s << ", display: " << same.difference();
        }
        for (std::size_t w = 0; w < kPeakWindowCount; ++w) {
            // The peak entry of kPeakWindows is a pointer to a member, so that table's order
            // decides which AlgoResult field window w of a row is held against.
            if (const auto same = samePeak(rows.peak(s, w), expected.*kPeakWindows[w].peak); !same) {
                return testing::AssertionFailure() << "scan " << s << ", window " << w << ": " << same.difference();
            }
        }
    }
    return testing::AssertionSuccess();
}

TEST(AnalyseScans, EveryRowEqualsProcessScanOnAnyNumberOfThreads) {
    // Covers a single scan, uneven shares (300 over 8, 37 over 2), more threads than scans (5 on
    // 16) and a thread count of 0, which must be accepted as well.
    const struct {
        std::size_t scans;
        unsigned threads;
    } cases[] = {{1, 1}, {37, 1}, {37, 2}, {300, 3}, {300, 8}, {300, 0}, {5, 16}, {700, 4}};
    for (const auto& one : cases) {
        SCOPED_TRACE(testing::Message() << one.scans << " scans, " << one.threads << " threads");
        const std::vector<SampleVector> scans = variedScans(one.scans);
        const std::vector<float> all = laidOut(scans);
        Rows rows(one.scans);
        analyseScans(all.data(), one.scans, rows.out(), one.threads);
        EXPECT_TRUE(sameAsProcessScan(scans, rows));
    }
}

// A thread count far beyond the machine (10^9 once started one thread per scan)
// is capped at the CPUs the caller may use, with the same rows.
TEST(AnalyseScans, CapsTheThreadsAtTheCpusTheCallerMayUse) {
    const unsigned usable = usableThreadCount();
    EXPECT_GE(usable, 1u);
    if (std::thread::hardware_concurrency() != 0) {
        EXPECT_LE(usable, std::thread::hardware_concurrency());
    }
    const std::vector<SampleVector> scans = variedScans(300);
    const std::vector<float> all = laidOut(scans);
#if defined(__linux__)
    // Pinned to one CPU, as taskset or a container's cpuset would: one thread is usable.
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    ASSERT_GE(cpu, 0);
    CPU_SET(static_cast<std::size_t>(cpu), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = usableThreadCount();
    Rows pinnedRows(scans.size());
    analyseScans(all.data(), scans.size(), pinnedRows.out(), 1000000000u);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(pinned, 1u);
    EXPECT_TRUE(sameAsProcessScan(scans, pinnedRows));
#endif
    Rows rows(scans.size());
    analyseScans(all.data(), scans.size(), rows.out(), 1000000000u);
    EXPECT_TRUE(sameAsProcessScan(scans, rows));
}

TEST(AnalyseScans, LeavesThePublishedContextAsItWas) {
    const std::vector<SampleVector> scans = variedScans(50);
    AlgoResult published;
    // Publishes a context from a known scan first. No processScan may run between this and the
    // last comparison, as it would replace that context.
    ASSERT_EQ(processScan(scantest::fivePeakScan(), &published), kDone);
    AnalysisContext before;
    getAnalysisContext(before);
    // Without this check an empty context could equal another empty one and prove nothing.
    ASSERT_EQ(before.curve.size(), kPoints);

    const std::vector<float> all = laidOut(scans);
    for (unsigned threads : {1u, 4u}) {
        Rows rows(scans.size());
        analyseScans(all.data(), scans.size(), rows.out(), threads);
        AnalysisContext after;
        EXPECT_TRUE(sameContext(getAnalysisContext(after), before)) << threads << " threads";
    }
}

TEST(AnalyseScans, RefusesNullArraysUnlessThereIsNothingToDo) {
    const std::vector<float> scan = laidOut(variedScans(1));
    Rows rows(1);
    analyseScans(nullptr, 0, ScanAnalyses{}, 2);
    EXPECT_THROW(analyseScans(nullptr, 1, rows.out(), 1), std::runtime_error);
    ScanAnalyses withoutArea = rows.out();
    withoutArea.area = nullptr;
    EXPECT_THROW(analyseScans(scan.data(), 1, withoutArea, 1), std::runtime_error);
}

TEST(ShareBlocks, TakesEveryItemOnceOnAnyNumberOfThreads) {
    struct Case {
        std::size_t count;
        unsigned threads;
        std::size_t mostPerBlock;
    };
    for (const Case& one : {Case{1, 1, 16}, Case{1000, 1, 16}, Case{1000, 3, 16}, Case{1001, 8, 1}, Case{5, 8, 64}}) {
        std::vector<std::atomic<int>> taken(one.count);
        std::atomic<std::size_t> largest{0};
        shareBlocks(one.count, one.threads, one.mostPerBlock, [&](BlockQueue& blocks) {
            std::size_t first = 0;
            std::size_t size = 0;
            while (blocks.next(first, size)) {
                if (size > largest) largest = size;
                for (std::size_t i = first; i < first + size; ++i) ++taken[i];
            }
        });
        for (std::size_t i = 0; i < one.count; ++i) ASSERT_EQ(taken[i], 1) << one.count << " items, item " << i;
        EXPECT_LE(largest, one.mostPerBlock);
    }
}

TEST(ShareBlocks, RethrowsTheFirstFailureOnceEveryThreadHasStopped) {
    std::atomic<int> running{0};
    std::atomic<std::size_t> blocksTaken{0};
    EXPECT_THROW(shareBlocks(100000, 4, 1,
                             [&](BlockQueue& blocks) {
                                 ++running;
                                 std::size_t first = 0;
                                 std::size_t size = 0;
                                 while (blocks.next(first, size)) {
                                     ++blocksTaken;
                                     if (first == 10) throw std::runtime_error("block 10");
                                     // Busy, as a sleep this short may return at once (under Wine).
                                     const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
                                     while (std::chrono::steady_clock::now() < until) {
                                     }
                                 }
                                 --running;
                             }),
                 std::runtime_error);
    EXPECT_EQ(running, 1);  // only the failed share did not finish, and none still runs
    // The others stopped taking blocks before the end (all of them would take over 1.5 s).
    EXPECT_LT(blocksTaken, 100000u);
}

TEST(AdviseScans, EveryRowEqualsTheSingleScanAdvice) {
    std::vector<SampleVector> scans = variedScans(40);
    scans.push_back(SampleVector(kSamples, std::numeric_limits<float>::quiet_NaN()));
    const std::vector<float> all = laidOut(scans);
    std::vector<std::int32_t> gain, threshold, target;
    for (std::size_t s = 0; s < scans.size(); ++s) {
        // The cast comes before the subtraction because s is unsigned: at s = 0, 0 - 20 would
        // wrap. Gains run from -20 to 260, so negative ones are covered.
        gain.push_back(static_cast<std::int32_t>(s * 7 % 300) - 20);
        // Thresholds fall on both sides of the scans' peaks: 0 at s = 0 against a peak near 4500,
        // 8937 at s = 27 against one near 5500.
        threshold.push_back(static_cast<std::int32_t>(s * 331 % 9000));
        target.push_back(s % 5 == 0 ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(3000 + s));
    }
    for (GainVariant variant : {GainVariant::F, GainVariant::T}) {
        std::vector<std::int32_t> code(scans.size(), -1), suggested(scans.size(), -1);
        std::unique_ptr<bool[]> scanAgain(new bool[scans.size()]());
        adviseScans(variant, all.data(), scans.size(), gain.data(), threshold.data(), target.data(),
                    {code.data(), scanAgain.get(), suggested.data()});
        for (std::size_t s = 0; s < scans.size(); ++s) {
            SCOPED_TRACE(testing::Message() << "scan " << s << (variant == GainVariant::F ? ", F" : ", T"));
            PreProcessResult expected;
            const auto advise = variant == GainVariant::F ? fScanPreProcess : tScanPreProcess;
            EXPECT_EQ(code[s], advise(scans[s], gain[s], threshold[s], target[s], &expected));
            EXPECT_EQ(scanAgain[s], expected.scanAgain);
            EXPECT_EQ(suggested[s], expected.suggestScanGain);
        }
    }
    // A missing gain array is an error of the whole call and throws; it is not reported through a
    // row's code.
    EXPECT_THROW(adviseScans(GainVariant::F, all.data(), 1, nullptr, threshold.data(), target.data(), {}),
                 std::runtime_error);
}

}  // namespace
}  // namespace scanalgo
