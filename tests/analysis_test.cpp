// The analysis driver: scan size, the records it fills and the published
// context. Analyses on several threads are in analysis_threads_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <scanalgo/curve_operations.hpp>

#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

using scantest::isCleared;
using scantest::sameBits;
using scantest::sameContext;
using scantest::sameResult;

// The pointer type is taken from the record, so a const record gives pointers to const peaks and a
// plain one lets filledRecord write through them. The window must be 0 to 4; it is not checked.
template <typename Result>
auto* peaksOf(Result& result, std::size_t window) {
    decltype(&result.pin040) peaks[] = {&result.pin040, &result.pin080, &result.pin120, &result.pin160,
                                        &result.pin200};
    return peaks[window];
}

// A record whose every field differs from anything an analysis writes.
AlgoResult filledRecord() {
    AlgoResult result;
    result.input = {1, 2, 3};
    result.displayData = {4, 5};
    for (std::size_t w = 0; w < 5; ++w) *peaksOf(result, w) = PeakResult{true, -1.0f, -2, -3, -4};
    return result;
}

// EXPECT_EQ is used because a failing ASSERT_EQ returns without a value, which a function with a
// result cannot do.
AlgoResult analysed(const SampleVector& scan) {
    AlgoResult result;
    EXPECT_EQ(processScan(scan, &result), kDone);
    return result;
}

// Returns by value, so a snapshot taken here stays as it was while later analyses publish theirs.
AnalysisContext publishedContext() {
    AnalysisContext context;
    return getAnalysisContext(context);
}

TEST(ProcessScan, WrongSampleCountTouchesNothing) {
    // A real context is published first, so that there is something a refused scan could spoil;
    // the check for 250 points confirms it.
    analysed(scantest::fivePeakScan());
    const AnalysisContext before = publishedContext();
    ASSERT_EQ(before.curve.size(), 250u);
    // Nothing, one sample, one on either side of 1200, and twice 1200: neither a minimum length
    // nor a whole multiple may pass for the exact count.
    for (std::size_t count : {0u, 1u, 1199u, 1201u, 2400u}) {
        SCOPED_TRACE(count);
        AlgoResult result = filledRecord();
        EXPECT_EQ(processScan(SampleVector(count, 500.0f), &result), kWrongSampleCount);
        EXPECT_TRUE(sameResult(result, filledRecord()));
        EXPECT_TRUE(sameContext(publishedContext(), before));
    }
}

TEST(ProcessScan, NullResultIsRefused) {
    EXPECT_THROW(processScan(SampleVector(1200, 1.0f), nullptr), std::runtime_error);
    // With both faults at once the null record wins: an exception comes, not kWrongSampleCount.
    EXPECT_THROW(processScan(SampleVector(3, 1.0f), nullptr), std::runtime_error);
    AnalysisContext context;
    EXPECT_THROW(analyseScan(SampleVector(1200, 1.0f), nullptr, context), std::runtime_error);
    AlgoResult result;
    // A wrong size is an exception from analyseScan, where processScan returns a status.
    EXPECT_THROW(analyseScan(SampleVector(1199, 1.0f), &result, context), std::runtime_error);
}

TEST(ProcessScan, FillsTheRecordAndPublishesTheCurves) {
    // Two values that an ordinary comparison cannot vouch for go in: -0.0f equals 0.0f, and a NaN
    // does not even equal itself. Comparing bits shows whether they survive.
    SampleVector scan = scantest::fivePeakScan();
    scan[3] = -0.0f;  // the input is kept bit for bit
    scan[7] = -std::numeric_limits<float>::quiet_NaN();
    AlgoResult result = filledRecord();
    ASSERT_EQ(processScan(scan, &result), kDone);
    const AnalysisContext context = publishedContext();

    EXPECT_TRUE(sameBits(result.input, scan));
    ASSERT_EQ(result.displayData.size(), 250u);
    // Both context curves must equal the record's display curve in every bit, so a step that
    // alters just one of the three fails here.
    EXPECT_TRUE(sameBits(context.curve, result.displayData));
    EXPECT_TRUE(sameBits(context.subsampled, result.displayData));
    // The second derivative is taken of the first, and the baseline of the display curve.
    EXPECT_TRUE(sameBits(context.firstDerivative, differentiate(result.displayData, 5)));
    EXPECT_TRUE(sameBits(context.secondDerivative, differentiate(context.firstDerivative, 5)));
    EXPECT_TRUE(sameBits(context.baseline, computeBaseline(result.displayData)));
}

TEST(ProcessScan, AnalyseScanFillsTheCallersContextWithoutPublishing) {
    const SampleVector first = scantest::fivePeakScan(1000.0);
    const SampleVector second = scantest::fivePeakScan(3000.0, 800.0);
    // The order matters. The second scan is published first to get its expected values, then the
    // first scan is published over it. If analyseScan published too, the last check would find the
    // second scan's context instead of the first's.
    const AlgoResult expected = analysed(second);
    const AnalysisContext expectedContext = publishedContext();

    analysed(first);
    const AnalysisContext published = publishedContext();
    AlgoResult result;
    AnalysisContext context;
    analyseScan(second, &result, context);
    EXPECT_TRUE(sameResult(result, expected));
    EXPECT_TRUE(sameContext(context, expectedContext));
    EXPECT_TRUE(sameContext(publishedContext(), published));
}

TEST(ProcessScan, FlatScans) {
    struct Row {
        float level;
        float display;
        float baseline;
    };
    // A flat scan must keep its level in the display curve and the baseline, also below zero, so
    // -250 may not be clamped to 0.
    const Row rows[] = {{0.0f, 0.0f, 0.0f}, {100.0f, 100.0f, 100.0f}, {-250.0f, -250.0f, -250.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        AlgoResult result = filledRecord();
        ASSERT_EQ(processScan(SampleVector(1200, row.level), &result), kDone);
        EXPECT_TRUE(sameBits(result.displayData, SampleVector(250, row.display)));
        EXPECT_TRUE(sameBits(publishedContext().baseline, row.baseline));
        // Compared by bits, so a -0.0f in the second derivative would fail.
        EXPECT_TRUE(sameBits(publishedContext().secondDerivative, SampleVector(250, 0.0f)));
        // The record started out filled, so this shows that the analysis clears the windows and
        // does not rely on fresh ones.
        for (std::size_t w = 0; w < 5; ++w) EXPECT_TRUE(isCleared(*peaksOf(result, w))) << "window " << w;
    }
}

// Display point 248 takes scan samples up to 1195; point 249 copies it.
TEST(ProcessScan, LastFourSamplesReachOnlyTheInput) {
    const SampleVector scan = scantest::fivePeakScan();
    const AlgoResult expected = analysed(scan);
    const AnalysisContext expectedContext = publishedContext();

    SampleVector changed = scan;
    // The value is far above the rest of the scan, so even a small share of it in a display point
    // would change the bits.
    for (std::size_t i = 1196; i < 1200; ++i) changed[i] = 1e9f;
    const AlgoResult result = analysed(changed);
    EXPECT_TRUE(sameBits(result.input, changed));
    // The input is the one part that should differ, so it is put back and the whole record can be
    // compared at once.
    AlgoResult withOriginalInput = result;
    withOriginalInput.input = scan;
    EXPECT_TRUE(sameResult(withOriginalInput, expected));
    EXPECT_TRUE(sameContext(publishedContext(), expectedContext));

    // Sample 1195 already reaches the display curve.
    changed = scan;
    // Tests the limit from the other side: a change one sample earlier must show in point 248,
    // which also proves that the comparisons above can notice a change.
    changed[1195] = 1e6f;
    const AlgoResult touched = analysed(changed);
    EXPECT_FALSE(sameBits(touched.displayData[248], expected.displayData[248]));
    EXPECT_TRUE(sameBits(touched.displayData[249], touched.displayData[248]));
}

TEST(ProcessScan, FindsFiveClearPeaks) {
    const AlgoResult result = analysed(scantest::fivePeakScan());
    const std::int32_t centres[] = {40, 80, 120, 160, 200};
    for (std::size_t w = 0; w < 5; ++w) {
        SCOPED_TRACE(centres[w]);
        const PeakResult& peak = *peaksOf(result, w);
        EXPECT_TRUE(peak.findPeak);
        // One display point of error is allowed, so the window at 40 accepts 39 to 41.
        EXPECT_LE(std::abs(peak.peakPos - centres[w]), 1);
        EXPECT_LT(peak.peakStartPos, peak.peakPos);
        EXPECT_LT(peak.peakPos, peak.peakEndPos);
        // Both limits are included: a peak from 30 to 50 is 20 points wide and passes, as would
        // widths of exactly 9 and 47.
        EXPECT_GE(peak.peakEndPos - peak.peakStartPos, 9);
        EXPECT_LE(peak.peakEndPos - peak.peakStartPos, 47);
        EXPECT_GT(peak.area, 0.0f);
    }
}

// One record used for two scans holds only the second one's values afterwards.
TEST(ProcessScan, ReusedRecordHoldsOnlyTheLatestScan) {
    struct Row {
        const char* name;
        SampleVector first;
        SampleVector second;
    };
    // The rows cover both directions: peaks that must disappear, wholly or in part, and a flat
    // record that must be filled.
    const Row rows[] = {
        {"peaks, then flat", scantest::fivePeakScan(), SampleVector(1200, 100.0f)},
        {"peaks, then two of them", scantest::fivePeakScan(),
         scantest::gaussianScan(500.0, {{80.0, 4000.0, 12.0}, {160.0, 3000.0, 12.0}})},
        {"flat, then peaks", SampleVector(1200, 100.0f), scantest::fivePeakScan(2000.0, 6000.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Comes from a fresh record, so anything left over from the first scan makes the reused
        // one differ.
        const AlgoResult expected = analysed(row.second);
        AlgoResult reused;
        ASSERT_EQ(processScan(row.first, &reused), kDone);
        ASSERT_EQ(processScan(row.second, &reused), kDone);
        EXPECT_TRUE(sameResult(reused, expected));
    }
    // The windows the second scan has no peak in are cleared.
    AlgoResult reused = analysed(scantest::fivePeakScan());
    // Shows that pin040 really held a peak; otherwise finding it cleared afterwards would prove
    // nothing.
    ASSERT_TRUE(reused.pin040.findPeak);
    processScan(scantest::gaussianScan(500.0, {{80.0, 4000.0, 12.0}}), &reused);
    EXPECT_TRUE(reused.pin080.findPeak);
    // The second scan has its one peak at 80, so the other four windows must have lost theirs.
    for (const PeakResult* peak : {&reused.pin040, &reused.pin120, &reused.pin160, &reused.pin200}) {
        EXPECT_TRUE(isCleared(*peak));
    }
}

}  // namespace
}  // namespace scanalgo
