#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <scanalgo/scan_analysis.hpp>

#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

using namespace scantest;


// fBack and tBack are the codes after a trip to the factor and back, which need not be the
// starting code.
struct CurveRow {
    std::int32_t code;
    float fFactor;
    std::int32_t fBack;
    float tFactor;
    std::int32_t tBack;
};

// Factors are compared exactly. The t curve returns its code, while the f curve comes back one
// lower from 128 on: 128 gives 127 and 255 gives 254.
TEST(GainCurves, WorkedValues) {
    const CurveRow rows[] = {
        {1, 1.2398256f, 1, 0.59375f, 1},        {10, 2.875f, 10, 1.3417553f, 10},
        {50, 10.142442f, 50, 4.6662235f, 50},   {100, 19.226744f, 100, 8.821809f, 100},
        {127, 24.132267f, 127, 11.0658245f, 127}, {128, 24.313953f, 127, 11.148936f, 128},
        {129, 24.49564f, 128, 11.232048f, 129}, {200, 37.395348f, 199, 17.132978f, 200},
        {255, 47.38808f, 254, 21.704123f, 255},
    };
    for (const CurveRow& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(fGainToFactor(row.code), row.fFactor);
        EXPECT_EQ(fFactorToGain(fGainToFactor(row.code)), row.fBack);
        EXPECT_EQ(tGainToFactor(row.code), row.tFactor);
        EXPECT_EQ(tFactorToGain(tGainToFactor(row.code)), row.tBack);
    }
}

TEST(GainCurves, RoundTripsOverTheWholeCodeRange) {
    for (std::int32_t code = 1; code <= 255; ++code) {
        EXPECT_EQ(tFactorToGain(tGainToFactor(code)), code);
        EXPECT_EQ(fFactorToGain(fGainToFactor(code)), code <= 127 ? code : code - 1);
    }
}

// A plain cast would not do: 1e30 and NaN have no defined conversion to int. NaN lands on the
// lower end, 1.
TEST(GainCurves, FactorToGainClampsIncludingNaNAndInfinities) {
    for (auto factorToGain : {fFactorToGain, tFactorToGain}) {
        EXPECT_EQ(factorToGain(0.0f), 1);
        EXPECT_EQ(factorToGain(-1.0e30f), 1);
        EXPECT_EQ(factorToGain(-kInf), 1);
        EXPECT_EQ(factorToGain(kNaN), 1);
        EXPECT_EQ(factorToGain(1.0e30f), 255);  // far beyond the int range
        EXPECT_EQ(factorToGain(kInf), 255);
    }
}

// The filler is the smaller of largest and 0.25, so scan[600] is a maximum for negative inputs as
// well: with -5.5 the whole scan is -5.5.
SampleVector scanWithLargest(float largest) {
    SampleVector scan(kScanSampleCount, std::fmin(largest, 0.25f));
    scan[600] = largest;
    return scan;
}

struct AdviceRow {
    std::int32_t scanGain;
    float largest;
    std::int32_t threshold;
    std::int32_t target;
    PreProcessResult f;
    PreProcessResult t;
};

// At gain 100 the maximum 1500 exceeds threshold 1499 but not 1500, so equality asks for another
// scan. Target 3000 then doubles the f factor from 19.226744 to about 38.45, between the factors
// of 205 and 206, which gives 205. At gain 200 and target 1500 the ratio is 1, leaving the round
// trip: 199 and 200. A maximum of 0.9 truncates to 0 and gives those same codes.
TEST(GainAdvice, WorkedValues) {
    const AdviceRow rows[] = {
        {100, 1500.7f, 1499, 3000, {false, 100}, {false, 100}},
        {100, 1500.7f, 1500, 3000, {true, 205}, {true, 206}},
        {200, 1500.7f, 3000, 1500, {true, 199}, {true, 200}},
        {200, 1500.7f, 3000, 3000, {true, 255}, {true, 255}},
        {200, 2000.0f, 3000, 500, {true, 45}, {true, 45}},
        {200, 0.9f, 3000, 3000, {true, 199}, {true, 200}},
        {100, -5.5f, 3000, 3000, {true, 1}, {true, 1}},
        {100, 1500.7f, 3000, 0, {true, 1}, {true, 1}},
        {100, 1.0f, 3000, 2000000000, {true, 255}, {true, 255}},
        {-7, 1000.0f, 999, 3000, {false, -7}, {false, -7}},
        // Gains outside 1..255 enter the code-to-factor curves unchanged; the suggestion stays in 1..255.
        {0, 1500.7f, 3000, 3000, {true, 6}, {true, 6}},
        {0, 0.5f, 3000, 3000, {true, 1}, {true, 1}},
        {-50, 1500.7f, 3000, 3000, {true, 1}, {true, 1}},
        {300, 1500.7f, 3000, 1500, {true, 255}, {true, 255}},
        {300, 1000.0f, 1000, 1000, {true, 255}, {true, 255}},
        {1000, 1500.7f, 3000, 3000, {true, 255}, {true, 255}},
        {100, 1500.7f, 3000, -5, {true, 1}, {true, 1}},
    };
    for (const AdviceRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "gain " << row.scanGain << " largest " << row.largest);
        PreProcessResult f{}, t{};
        EXPECT_EQ(fScanPreProcess(scanWithLargest(row.largest), row.scanGain, row.threshold, row.target, &f), kDone);
        EXPECT_EQ(tScanPreProcess(scanWithLargest(row.largest), row.scanGain, row.threshold, row.target, &t), kDone);
        EXPECT_EQ(f.scanAgain, row.f.scanAgain);
        EXPECT_EQ(f.suggestScanGain, row.f.suggestScanGain);
        EXPECT_EQ(t.scanAgain, row.t.scanAgain);
        EXPECT_EQ(t.suggestScanGain, row.t.suggestScanGain);
    }
}

TEST(GainAdvice, WrongSampleCountLeavesTheRecordUntouched) {
    for (std::size_t count : {0u, 1199u, 1201u}) {
        // Starts with values that a write would change, so a write before the count is refused
        // shows.
        PreProcessResult result{true, 42};
        EXPECT_EQ(fScanPreProcess(SampleVector(count, 5.0f), 100, 3000, 3000, &result), kWrongSampleCount);
        EXPECT_EQ(tScanPreProcess(SampleVector(count, 5.0f), 100, 3000, 3000, &result), kWrongSampleCount);
        EXPECT_TRUE(result.scanAgain);
        EXPECT_EQ(result.suggestScanGain, 42);
    }
}

TEST(GainAdvice, NullResultIsRefused) {
    // The scan has the required 1200 samples, so the null pointer is what is left to refuse.
    EXPECT_THROW(fScanPreProcess(SampleVector(1200), 1, 1, 1, nullptr), std::runtime_error);
}

struct MaximumRow {
    const char* name;
    SampleVector scan;
    std::int32_t maximum;
};

// Starting from 0 would turn -5.5 into 0, and starting from a NaN first sample would keep the NaN;
// the rows rule out both. Truncation is towards zero, and a scan without a number gives 0 like an
// empty one.
TEST(ScanMaximum, TruncatesAndSaturatesLikeJava) {
    const MaximumRow rows[] = {
        {"1500.7", {3.0f, 1500.7f, 2.0f}, 1500},
        {"-0.5", {-0.5f, -3.0f}, 0},
        {"-5.5", {-5.5f, -6.0f}, -5},
        {"NaN after the first never counts", {1.0f, kNaN, 0.5f}, 1},
        {"NaN first never counts", {kNaN, -3.5f, -9.0f}, -3},
        {"only NaN", {kNaN, kNaN}, 0},
        {"empty", {}, 0},
        {"+infinity", {1.0f, kInf}, kIntMax},
        {"beyond the int range", {1.0f, 3.0e9f}, kIntMax},
        {"-infinity", {-kInf, -kInf}, kIntMin},
        {"below the int range", {-3.0e9f}, kIntMin},
        {"2^31 - 128 is the largest float below 2^31", {2147483520.0f}, 2147483520},
    };
    for (const MaximumRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scanMaximum(row.scan), row.maximum);
    }
}

// Whole scans: the largest sample at every position, among NaNs and negative
// values, from a NaN-led start; each position lands in another lane or the tail.
TEST(ScanMaximum, FindsTheLargestSampleAtEveryPosition) {
    for (std::size_t position = 0; position < static_cast<std::size_t>(kScanSampleCount); ++position) {
        SCOPED_TRACE(position);
        SampleVector scan(kScanSampleCount);
        // The background lies between -1000.5 and -990.5, so -2.75 is the maximum wherever it is
        // put. The sample at position is written last and replaces the NaN at index 0 when
        // position is 0.
        for (std::size_t i = 0; i < scan.size(); ++i) scan[i] = i % 7 == 3 ? kNaN : -1000.5f + static_cast<float>(i % 11);
        scan[0] = kNaN;
        scan[position] = -2.75f;
        EXPECT_EQ(scanMaximum(scan), -2);
        scan[position] = 123456.9f;
        EXPECT_EQ(scanMaximum(scan), 123456);
    }
}

}  // namespace
}  // namespace scanalgo
