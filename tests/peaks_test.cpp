// Baseline (and the limits it steps through), the second-derivative edges,
// the peak area and the peak search of one window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include <scanalgo/curve_operations.hpp>

#include "baseline_limit.hpp"
#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

using namespace scantest;


// Above 2^30 floats are 128 apart, so adding 50 rounds back to 2^30 and the limits 500, 550, …
// come to rest here. A value at or above it can therefore never lie below a limit.
constexpr float kStall = 1073741824.0f;  // 2^30: 50 is below half its ulp

// ---- computeBaseline ---------------------------------------------------------

SampleVector levelWith(std::size_t size, float level, std::vector<std::size_t> at, float value) {
    // Indices in at must be below size; repeating one changes nothing.
    SampleVector curve(size, level);
    for (std::size_t i : at) curve[i] = value;
    return curve;
}

// The fifteen indices 10, 20, …, 150; never index 0.
std::vector<std::size_t> fifteenIndices() {
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i <= 15; ++i) at.push_back(10 * i);
    return at;
}

// The indices 10 to 140. Of the 249 values read on a 250-value curve 235 are needed, so fourteen
// is the most that can be left out and fifteen is one too many.
std::vector<std::size_t> fourteenIndices() {
    std::vector<std::size_t> at = fifteenIndices();
    at.pop_back();
    return at;
}

TEST(ComputeBaseline, WorkedValues) {
    // Fifteen high values, but one of them is at index 0, which is not read, so the 235 needed
    // remain.
    std::vector<std::size_t> zeroAndFourteen = fourteenIndices();
    zeroAndFourteen.push_back(0);
    // One pass at 500: 235 of the 249 values from index 1 on are needed.
    EXPECT_TRUE(sameBits(computeBaseline(levelWith(250, 100, zeroAndFourteen, 900)), 100.0f));
    // Only 234 lie below 500; the tenth pass, at 950, counts all 249.
    const float fifteenHigh = computeBaseline(levelWith(250, 100, fifteenIndices(), 900));
    // The limits run 500, 550, …, 900, 950, and 900 is not below 900, hence the tenth pass. The
    // mean is 36900 / 249.
    EXPECT_TRUE(sameBits(fifteenHigh, (234.0f * 100.0f + 15.0f * 900.0f) / 249.0f));
    EXPECT_NEAR(fifteenHigh, 148.19f, 0.01f);
    EXPECT_TRUE(sameBits(computeBaseline(SampleVector(250, 0.0f)), 0.0f));
}

// The mean, in float and index order, of curve[1..] below `limit`.
float meanBelow(const SampleVector& curve, float limit) {
    // Adding in another order or in double could round differently, and the tests compare bits. A
    // NaN fails the comparison with the limit and is left out, like values at or above it.
    float sum = 0.0f;
    std::int32_t count = 0;
    for (std::size_t j = 1; j < curve.size(); ++j) {
        if (curve[j] < limit) {
            sum = sum + curve[j];
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

// computeBaseline returns just the mean, so the limit it stopped at is seen through the values
// that enter that mean.
struct LimitRow {
    const char* name;
    SampleVector curve;
    float stopsAt;  // the limit of the pass that ends
};

TEST(ComputeBaseline, StopsAtTheFirstSufficientLimit) {
    SampleVector ascending(250);
    for (std::size_t i = 0; i < ascending.size(); ++i) ascending[i] = 10.0f * static_cast<float>(i) + 0.25f;
    // The needed counts are 235 of 250, 94 of 100 and 16 of 17, which fits 94 % of the size, index
    // 0 included, rounded up. With six of 100 values high, 93 lie below 500, one too few, so the
    // limit climbs until it passes 1e6. A value equal to a limit has to wait for the next one,
    // which is why 1e6 needs 1000050 and 10000 needs 10050.
    const LimitRow rows[] = {
        {"index 0 is never read", levelWith(250, 100, {0}, kNaN), 500},
        {"fourteen NaN are left out", levelWith(250, 100, fourteenIndices(), kNaN), 500},
        {"fourteen +inf are left out", levelWith(250, 100, fourteenIndices(), kInf), 500},
        {"a value equal to the limit waits for the next", levelWith(250, 100, fifteenIndices(), 500), 550},
        {"just below the limit counts", levelWith(250, 100, fifteenIndices(), 499.99f), 500},
        {"just above a later limit", levelWith(250, 100, fifteenIndices(), 1000.5f), 1050},
        {"exactly a later limit", levelWith(250, 100, fifteenIndices(), 1000), 1050},
        // The pass at 950 counts the fourteen 900s but not the value equal to 950.
        {"a value equal to the final limit is left out", [] {
             SampleVector curve = levelWith(250, 100, fifteenIndices(), 900);
             curve[150] = 950;
             return curve;
         }(), 950},
        // 235th smallest of 0.25, 10.25, …, 2490.25 (index 1..249) is 2350.25.
        {"ascending values", ascending, 2400},
        {"negative values all count", levelWith(250, -1e6f, fifteenIndices(), -5), 500},
        // 100 values: 94 needed, so five may lie beyond; the sixth moves the limit.
        {"100 values, five high", levelWith(100, 100, {1, 2, 3, 4, 5}, 1e6f), 500},
        {"100 values, six high", levelWith(100, 100, {1, 2, 3, 4, 5, 6}, 1e6f), 1000050},
        {"17 values need all 16", levelWith(17, 100, {16}, 10000), 10050},
        {"fifteen just below the stall", levelWith(250, 100, fifteenIndices(), std::nextafter(kStall, 0.0f)),
         kStall},
    };
    for (const LimitRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(sameBits(computeBaseline(row.curve), meanBelow(row.curve, row.stopsAt)));
    }
}

TEST(ComputeBaseline, NegativeInfinityIsCounted) {
    // -inf is below the first limit and counts, unlike +inf, and it makes the whole mean -inf.
    EXPECT_TRUE(sameBits(computeBaseline(levelWith(250, 100, {7}, -kInf)), -kInf));
}

TEST(ComputeBaseline, RefusesCurvesOnWhichThePassesNeverEnd) {
    struct Row {
        const char* name;
        SampleVector curve;
    };
    // Fifteen unusable values leave 234 of the 235 needed. NaN and +inf are below no limit, and
    // finite values from 2^30 up are out of reach because the limits stall there, so the call must
    // throw instead of looping. In the last row the two kinds together make fifteen.
    const Row rows[] = {
        {"empty", {}},
        {"fifteen NaN", levelWith(250, 100, fifteenIndices(), kNaN)},
        {"fifteen +inf", levelWith(250, 100, fifteenIndices(), kInf)},
        {"fifteen at the stall", levelWith(250, 100, fifteenIndices(), kStall)},
        {"fifteen beyond the int range", levelWith(250, 100, fifteenIndices(), 3e9f)},
        {"fifteen of the largest float", levelWith(250, 100, fifteenIndices(), std::numeric_limits<float>::max())},
        {"all NaN", SampleVector(250, kNaN)},
        {"seven NaN and eight beyond the stall", [] {
             SampleVector curve = levelWith(250, 100, {1, 2, 3, 4, 5, 6, 7}, kNaN);
             for (std::size_t i = 8; i <= 15; ++i) curve[i] = 2e9f;
             return curve;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(computeBaseline(row.curve), std::runtime_error);
    }
}

// Below 17 values no value may be left out, yet index 0 never counts.
TEST(ComputeBaseline, SeventeenValuesAreTheFewest) {
    // By the 94 % that the other rows fit, 16 values need 15.04, thus 16, but 15 are read. With 17
    // values it is 15.98, so the 16 that are read are just enough.
    for (std::size_t n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(computeBaseline(SampleVector(n, 0.0f)), std::runtime_error);
    }
    EXPECT_TRUE(sameBits(computeBaseline(SampleVector(17, 0.0f)), 0.0f));
    EXPECT_TRUE(sameBits(computeBaseline(SampleVector(17, 3.5f)), 3.5f));
}

// ---- firstBaselineLimitAbove --------------------------------------------------

// Walks the true sequence limit = limit + 50.0f up to its stall and checks the
// shortcut against it: at the start, around every power of two (where the
// rounded step changes), and on a stride elsewhere.
TEST(FirstBaselineLimitAbove, FollowsTheStepwiseSequence) {
    // First walk: the steps at which the sequence reaches each power of two.
    std::vector<std::int64_t> crossings;
    // The step at which adding 50 no longer changes the limit. The first walk finds it, and the
    // second uses it as its end.
    std::int64_t lastStep = 0;
    {
        float limit = kFirstBaselineLimit;
        float power = 512.0f;
        for (std::int64_t k = 0;; ++k) {
            // The sum is rounded to float, so the real step varies: between 2^27 and 2^28 floats
            // are 16 apart and 50 becomes 48, and from 2^28 to the stall it becomes 64.
            const float next = limit + kBaselineLimitStep;
            if (next == limit) {
                lastStep = k;
                break;
            }
            // A single if is enough, since a step is far shorter than the distance from one power
            // to the next, which is at least 512.
            if (next >= power) {
                crossings.push_back(k);
                power *= 2.0f;
            }
            limit = next;
        }
        ASSERT_TRUE(sameBits(limit, kStall));
    }
    ASSERT_EQ(crossings.size(), 22u);  // 2^9 … 2^30, where it stalls

    std::int64_t checked = 0;
    std::size_t crossing = 0;  // the first crossing not yet 300 steps behind
    float limit = kFirstBaselineLimit;
    for (std::int64_t k = 0; k < lastStep; ++k) {
        const float next = limit + kBaselineLimitStep;
        while (crossing < crossings.size() && crossings[crossing] + 300 < k) ++crossing;
        // Together with the loop above, this selects the steps at most 300 before or after a
        // crossing.
        const bool nearCrossing = crossing < crossings.size() && k >= crossings[crossing] - 300;
        if (k < 3000 || k % 1009 == 0 || nearCrossing) {
            ++checked;
            // limit and the float just below next are the two ends of the range of values whose
            // answer is next. Asking at both catches an answer that is one step off in either
            // direction.
            const std::optional<float> fromLimit = firstBaselineLimitAbove(limit);
            const std::optional<float> fromJustBelow = firstBaselineLimitAbove(std::nextafter(next, 0.0f));
            // A plain condition with a return after the failure, so that a mismatch gives one
            // message and not another for each later step that is also wrong.
            if (!fromLimit || !sameBits(*fromLimit, next) || !fromJustBelow || !sameBits(*fromJustBelow, next)) {
                ADD_FAILURE() << "step " << k << ": limit " << scantest::describe(limit) << ", next "
                              << scantest::describe(next) << ", got "
                              << (fromLimit ? scantest::describe(*fromLimit) : "none") << " and "
                              << (fromJustBelow ? scantest::describe(*fromJustBelow) : "none");
                return;
            }
        }
        limit = next;
    }
    // Guards the selection itself: a walk or a filter that skipped too much would otherwise pass
    // on few comparisons.
    EXPECT_GT(checked, 20000);
}

TEST(FirstBaselineLimitAbove, BelowTheFirstLimitAndAtTheStall) {
    struct Row {
        float value;
        std::optional<float> expected;
    };
    // The answer is strictly above the value: 500 gives 550, while the float just below 500 gives
    // 500. From the stall upwards, and for NaN, there is no answer.
    const Row rows[] = {
        {-kInf, 500.0f},
        {-1e30f, 500.0f},
        {0.0f, 500.0f},
        {-0.0f, 500.0f},
        {std::nextafter(500.0f, 0.0f), 500.0f},
        {500.0f, 550.0f},
        {549.5f, 550.0f},
        {std::nextafter(kStall, 0.0f), kStall},
        {kStall, std::nullopt},
        {std::nextafter(kStall, kInf), std::nullopt},
        {2147483648.0f, std::nullopt},
        {std::numeric_limits<float>::max(), std::nullopt},
        {kInf, std::nullopt},
        {kNaN, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(scantest::describe(row.value));
        const std::optional<float> got = firstBaselineLimitAbove(row.value);
        // Fatal on a mismatch, so that *row.expected below is read only when it holds a value.
        ASSERT_EQ(got.has_value(), row.expected.has_value());
        if (got) {
            EXPECT_TRUE(sameBits(*got, *row.expected));
        }
    }
}

// ---- maxSecondDerivativeIndex ---------------------------------------------------

TEST(MaxSecondDerivativeIndex, FirstOfTheLargestValues) {
    struct Row {
        const char* name;
        SampleVector sd;
        std::int32_t start;
        std::int32_t end;
        std::int32_t expected;
    };
    const SampleVector sd = {3, 1, 3, 5, 5, 2, -1};
    // The range is [start, end), and a later value wins only if it is greater: in [0, 3) the
    // values are 3, 1, 3 and index 0 stays. An empty or reversed range returns start without using
    // end as an index, so even kIntMin is accepted as an end. Nothing compares greater than a NaN
    // at the start.
    const Row rows[] = {
        {"whole range", sd, 0, 7, 3},
        {"tie with the start keeps the start", sd, 0, 3, 0},
        {"inner range", sd, 1, 3, 2},
        {"falling range", sd, 5, 7, 5},
        {"one value", sd, 6, 7, 6},
        {"empty range", sd, 4, 4, 4},
        {"reversed range", sd, 5, 2, 5},
        {"reversed range ending far outside", sd, 3, kIntMin, 3},
        {"all negative: not measured from 0", {-5, -3, -3, -9}, 0, 4, 1},
        {"NaN at the start is never beaten", {kNaN, 1, 2}, 0, 3, 0},
        {"NaN later is skipped", {1, kNaN, 2}, 0, 3, 2},
        {"-0 does not beat +0", {0.0f, -0.0f, 0.0f}, 0, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(maxSecondDerivativeIndex(row.sd, row.start, row.end), row.expected);
    }
}

TEST(MaxSecondDerivativeIndex, RefusesRangesOutsideTheCurve) {
    const SampleVector sd(7, 1.0f);
    struct Row {
        std::int32_t start;
        std::int32_t end;
    };
    // start must be an existing index even when the range is empty, so [7, 7) is refused on seven
    // values. As an exclusive bound, end may be 7 but not 8.
    const Row rows[] = {{-1, 3}, {7, 7}, {7, 8}, {3, 8}, {0, kIntMax}, {kIntMin, 0}, {kIntMax, kIntMax}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "[" << row.start << ", " << row.end << ")");
        EXPECT_THROW(maxSecondDerivativeIndex(sd, row.start, row.end), std::runtime_error);
    }
    // An empty curve has no index that start could name, so even [0, 0) is refused.
    EXPECT_THROW(maxSecondDerivativeIndex({}, 0, 0), std::runtime_error);
}

// ---- peakArea -------------------------------------------------------------------

TEST(PeakArea, WorkedValues) {
    struct Row {
        const char* name;
        SampleVector curve;
        std::int32_t s;
        std::int32_t e;
        float expected;
    };
    // The sum runs from s to e - 1, and the result is the absolute difference from the chord. The
    // dip gives 32 - 40 = -8 and so 8; the sloping chord gives 25 - (0 + 20) × 4 / 2 = -15 and so
    // 15.
    const Row rows[] = {
        // sum 10 + 12 + 14 + 12 = 48, chord (10 + 10) × 4 / 2 = 40.
        {"hump", {10, 12, 14, 12, 10}, 0, 4, 8},
        {"hump further in", {0, 0, 10, 12, 14, 12, 10, 0}, 2, 6, 8},
        {"a dip is positive too", {10, 8, 6, 8, 10}, 0, 4, 8},
        {"sloping chord", {0, 5, 10, 10, 20}, 0, 4, 15},
        {"empty range", {1, 2, 3}, 1, 1, 0},
        // No sum, and the chord uses |e − s|: (4 + 2) × 2 / 2.
        {"reversed range", {1, 2, 3, 4, 5}, 3, 1, 6},
        // ends × width overflows before the halving: 3e38 × 2 is +inf.
        {"multiplied before halving", {3e38f, 0, 0}, 0, 2, kInf},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(sameBits(peakArea(row.curve, row.s, row.e), row.expected));
    }
}

TEST(PeakArea, RefusesEdgesOutsideTheCurve) {
    const SampleVector curve(5, 1.0f);
    struct Row {
        std::int32_t s;
        std::int32_t e;
    };
    // The curve is read at both edges for the chord, so each must be an index of it, also in a
    // reversed range: 5 is refused in either place.
    const Row rows[] = {{-1, 3}, {0, 5}, {5, 2}, {2, -1}, {kIntMin, kIntMax}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.s << ", " << row.e);
        EXPECT_THROW(peakArea(curve, row.s, row.e), std::runtime_error);
    }
}

// ---- searchPeak -----------------------------------------------------------------

// A 250-point display curve at 10 with a flat second derivative; each test
// raises what it needs. `search` starts from a record that holds a peak.
class SearchPeakTest : public testing::Test {
protected:
    SearchPeakTest() {
        // Equal to the level of the curve, so a raised value passes the baseline comparison and
        // the other conditions decide.
        context.baseline = 10.0f;
        context.secondDerivative.assign(250, 0.0f);
    }

    PeakResult search(std::int32_t start, std::int32_t end) {
        // Filled with leftovers on purpose, so that a field which a rejection fails to clear shows
        // up in isCleared.
        PeakResult result{true, 123.0f, 7, 3, 11};
        searchPeak(context, curve, start, end, result);
        return result;
    }

    SampleVector curve = SampleVector(250, 10.0f);
    AnalysisContext context;
};

TEST_F(SearchPeakTest, MaximumWithinFifteenOfTheCentre) {
    struct Row {
        std::int32_t start;
        std::int32_t end;
        std::int32_t at;
        bool found;
    };
    // The maximum may be 15 from the centre in either direction: [20, 60) has centre 40, so 25 and
    // 55 are found while 24 and 56 are not.
    const Row rows[] = {
        {20, 60, 24, false}, {20, 60, 25, true}, {20, 60, 40, true},  {20, 60, 55, true},  {20, 60, 56, false},
        {60, 100, 64, false}, {60, 100, 65, true}, {60, 100, 95, true}, {60, 100, 96, false},
        // An odd width rounds the centre down: [20, 59) is centred on 39.
        {20, 59, 23, false}, {20, 59, 24, true}, {20, 59, 54, true},  {20, 59, 55, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "[" << row.start << ", " << row.end << ") maximum at " << row.at);
        // Removes the maximum that the previous row put in.
        curve.assign(250, 10.0f);
        curve[static_cast<std::size_t>(row.at)] = 50.0f;
        const PeakResult result = search(row.start, row.end);
        EXPECT_EQ(result.findPeak, row.found);
        if (row.found) {
            EXPECT_EQ(result.peakPos, row.at);
        } else {
            EXPECT_TRUE(isCleared(result));
        }
    }
}

TEST_F(SearchPeakTest, OnlyTheWindowIsSearched) {
    curve[19] = 500.0f;  // just before [20, 60)
    curve[60] = 500.0f;  // just after it
    curve[45] = 50.0f;
    // Either 500 would win if it were read, and both lie at least 20 from the centre 40, so the
    // peak would be rejected instead of found at 45. This also shows that end is exclusive.
    EXPECT_EQ(search(20, 60).peakPos, 45);
}

TEST_F(SearchPeakTest, EqualMaximaGiveTheFirst) {
    // Both maxima are within 15 of the centre, so the distance rule accepts either and the order
    // of the search alone decides.
    curve[30] = 50.0f;
    curve[45] = 50.0f;
    const PeakResult result = search(20, 60);
    EXPECT_TRUE(result.findPeak);
    EXPECT_EQ(result.peakPos, 30);
}

TEST_F(SearchPeakTest, BaselineComparison) {
    struct Row {
        const char* name;
        float maximum;
        float baseline;
        bool found;
    };
    // A maximum is rejected only when it is less than the baseline: equality passes, and a
    // comparison with NaN is false and so rejects nothing.
    const Row rows[] = {
        {"equal to the baseline", 37.5f, 37.5f, true},
        {"just below the baseline", std::nextafter(37.5f, 0.0f), 37.5f, false},
        {"far above", 1e6f, 37.5f, true},
        {"NaN baseline never rejects", 37.5f, kNaN, true},
        {"-inf baseline", 37.5f, -kInf, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        curve.assign(250, 0.0f);
        curve[40] = row.maximum;
        context.baseline = row.baseline;
        const PeakResult result = search(20, 60);
        EXPECT_EQ(result.findPeak, row.found);
        if (!row.found) {
            EXPECT_TRUE(isCleared(result));
        }
    }
}

// The first maximum of a constant window is its start, 20 below the centre;
// when nothing exceeds 0 the index stays 0. Neither is near the centre.
TEST_F(SearchPeakTest, FlatOrNonPositiveWindowsHaveNoPeak) {
    struct Row {
        const char* name;
        float level;
        float baseline;
    };
    // For [100, 140) the centre is 120, so a maximum at 100 is 20 away and the untouched index 0
    // is 120 away, both beyond 15. No baseline here is above the maximum found, so the distance is
    // what rejects.
    const Row rows[] = {
        {"constant 10", 10.0f, 10.0f},  {"constant 10, baseline 0", 10.0f, 0.0f},
        {"all zero", 0.0f, 0.0f},       {"all zero, baseline -1e30", 0.0f, -1e30f},
        {"all negative", -5.0f, -100.0f}, {"all negative, baseline -inf", -5.0f, -kInf},
        {"all -0", -0.0f, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        curve.assign(250, row.level);
        context.baseline = row.baseline;
        EXPECT_TRUE(isCleared(search(100, 140)));
    }
    // Even a negative bump at the centre is not a peak: max starts at 0.
    curve.assign(250, -5.0f);
    curve[120] = -1.0f;
    // Rules out the baseline as the reason for the rejection.
    context.baseline = -kInf;
    EXPECT_TRUE(isCleared(search(100, 140)));
}

TEST_F(SearchPeakTest, EdgesFromTheSecondDerivative) {
    struct Row {
        const char* name;
        float background;
        std::vector<std::pair<std::int32_t, float>> sd;  // offsets from the peak at 40
        std::int32_t start;
        std::int32_t end;
    };
    // The leading range is [20, 40) and the trailing one [40, 60): 20 values before the peak, and
    // 20 from the peak on. An edge is the first largest value of its range, moved 4 outwards.
    // Offsets -7 and 5 give 33 - 4 = 29 and 45 + 4 = 49; a flat derivative gives the first index
    // of each range, so 20 - 4 = 16 and 40 + 4 = 44.
    const Row rows[] = {
        {"flat: both ranges give their first index", 0, {}, 40 - 20 - 4, 40 + 4},
        {"one maximum on each side", 0, {{-7, 3.0f}, {5, 4.0f}}, 40 - 7 - 4, 40 + 5 + 4},
        {"the peak itself belongs to the trailing range", 0, {{0, 9.0f}}, 40 - 20 - 4, 40 + 4},
        {"the peak itself, with a later maximum", 0, {{0, 1.0f}, {12, 2.0f}}, 40 - 20 - 4, 40 + 12 + 4},
        {"first and last of the leading range", 0, {{-20, 1.0f}, {-1, 2.0f}}, 40 - 1 - 4, 40 + 4},
        {"first of the leading range", 0, {{-20, 2.0f}, {-1, 1.0f}}, 40 - 20 - 4, 40 + 4},
        {"last of the trailing range", 0, {{19, 1.0f}}, 40 - 20 - 4, 40 + 19 + 4},
        {"just outside both ranges", 0, {{-21, 9.0f}, {20, 9.0f}}, 40 - 20 - 4, 40 + 4},
        {"ties give the lower index", 0, {{-9, 2.0f}, {-3, 2.0f}, {6, 2.0f}, {8, 2.0f}}, 40 - 9 - 4, 40 + 6 + 4},
        {"all negative: the largest, not the first above 0", -2.0f, {{-15, -1.0f}, {3, -1.0f}}, 40 - 15 - 4,
         40 + 3 + 4},
    };
    curve[40] = 50.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Resets the derivative to the row's background; otherwise the maxima of the row before
        // would still take part.
        context.secondDerivative.assign(250, row.background);
        for (const auto& [offset, value] : row.sd) context.secondDerivative[static_cast<std::size_t>(40 + offset)] = value;
        const PeakResult result = search(20, 60);
        EXPECT_TRUE(result.findPeak);
        EXPECT_EQ(result.peakPos, 40);
        EXPECT_EQ(result.peakStartPos, row.start);
        EXPECT_EQ(result.peakEndPos, row.end);
    }
}

TEST_F(SearchPeakTest, AreaBetweenTheEdges) {
    curve.assign(250, 0.0f);
    const float hump[] = {10, 20, 30, 20, 10};
    // The hump covers 38 to 42, which puts its maximum of 30 on index 40, the centre of the
    // window.
    for (std::size_t i = 0; i < 5; ++i) curve[38 + i] = hump[i];
    context.secondDerivative[39] = 1.0f;  // start 35; the trailing range is flat: end 44
    const PeakResult result = search(20, 60);
    // The curve is 0 at both edges, so the chord takes nothing off and the area is the plain sum
    // 10 + 20 + 30 + 20 + 10 = 90.
    EXPECT_TRUE(scantest::samePeak(result, PeakResult{true, 90.0f, 40, 35, 44}));
}

TEST_F(SearchPeakTest, RejectionClearsARecordThatHeldAPeak) {
    curve[40] = 50.0f;
    PeakResult result;
    searchPeak(context, curve, 20, 60, result);
    ASSERT_TRUE(result.findPeak);
    // With the flat derivative the edges are 16 and 44, and the area is 320 - 280 = 40. If it were
    // 0 already, the rows below could not show that a rejection clears it.
    ASSERT_NE(result.area, 0.0f);

    struct Row {
        const char* name;
        std::int32_t at;
        float baseline;
    };
    // One row for each reason to reject: 50 is less than the baseline 60, and index 58 is 18 away
    // from the centre 40.
    const Row rows[] = {{"below the baseline", 40, 60.0f}, {"off the centre", 58, 10.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new copy for each row, so the second row also starts from a found peak and not from
        // the record the first one cleared.
        PeakResult held = result;
        SampleVector other(250, 10.0f);
        other[static_cast<std::size_t>(row.at)] = 50.0f;
        context.baseline = row.baseline;
        searchPeak(context, other, 20, 60, held);
        EXPECT_TRUE(isCleared(held));
    }
}

// The widest reads of a search reach from centre − 39 to centre + 38. The
// curves here are exactly as long as a window needs, so a read beyond them is
// caught by the sanitizer build.
TEST(SearchPeakReach, WindowsAtTheEdgesOfTheCurve) {
    struct Row {
        std::size_t length;
        std::int32_t start;
        std::int32_t end;
    };
    // The centre must be at least 39 and at most length - 39. On 78 values that leaves 39 alone,
    // reached from start 0 and, by rounding down, from start 1. On 250 values the last centre is
    // 211, reached from 172 and from 173.
    const Row rows[] = {{78, 0, 78}, {78, 1, 78}, {250, 20, 60}, {250, 172, 250}, {250, 173, 250}, {250, 0, 250}};
    for (const Row& row : rows) {
        const std::int32_t centre = row.start + (row.end - row.start) / 2;
        SCOPED_TRACE(testing::Message() << row.length << " values, [" << row.start << ", " << row.end << ")");
        // Peak as early as allowed, leading edge at the start of its range …
        {
            SampleVector curve(row.length, 1.0f);
            AnalysisContext context;
            context.secondDerivative.assign(row.length, 0.0f);
            const std::int32_t idx = centre - 15;
            curve[static_cast<std::size_t>(idx)] = 5.0f;
            // The first of the 20 values before the peak, at centre - 35. Moved 4 outwards it
            // gives the expected centre - 39, which is index 0 when the centre is 39.
            context.secondDerivative[static_cast<std::size_t>(idx - 20)] = 1.0f;
            PeakResult result;
            searchPeak(context, curve, row.start, row.end, result);
            EXPECT_TRUE(result.findPeak);
            EXPECT_EQ(result.peakStartPos, centre - 39);
        }
        // … and as late as allowed, trailing edge at the end of its range.
        {
            SampleVector curve(row.length, 1.0f);
            AnalysisContext context;
            context.secondDerivative.assign(row.length, 0.0f);
            const std::int32_t idx = centre + 15;
            curve[static_cast<std::size_t>(idx)] = 5.0f;
            // The last value of the trailing range, at centre + 34. Moved 4 outwards it gives
            // centre + 38.
            context.secondDerivative[static_cast<std::size_t>(idx + 19)] = 1.0f;
            PeakResult result;
            searchPeak(context, curve, row.start, row.end, result);
            EXPECT_TRUE(result.findPeak);
            EXPECT_EQ(result.peakEndPos, centre + 38);
            // The curve is read at the end edge too, for the chord, so the edge must be an index
            // of the curve and not one past the last.
            EXPECT_EQ(static_cast<std::size_t>(result.peakEndPos) < row.length, true);
        }
    }
}

TEST(SearchPeakReach, RefusesWindowsWhoseReadsWouldLeaveTheCurve) {
    struct Row {
        const char* name;
        std::size_t length;
        std::int32_t start;
        std::int32_t end;
    };
    // Centre 38 would reach back to -1. Centre 40 on 78 values would reach 78, and centre 212 on
    // 250 values would reach 250, each one past the last index. In the last three rows end - start
    // does not fit in 32 bits, so the bounds have to be checked before a width is computed in that
    // type.
    const Row rows[] = {
        {"centre 38 is too early", 78, 0, 77},
        {"centre 40 is too late for 78 values", 78, 2, 78},
        {"centre 212 is too late for 250 values", 250, 174, 250},
        {"negative start", 250, -1, 60},
        {"end beyond the curve", 250, 200, 251},
        {"empty window", 250, 40, 40},
        {"reversed window", 250, 60, 20},
        {"empty curve", 0, 20, 60},
        {"widest window", 250, kIntMin, kIntMax},
        {"negative start, huge end", 250, -1, kIntMax},
        {"reversed extremes", 250, kIntMax, kIntMin},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnalysisContext context;
        // As long as the curve, so a difference in length is not what throws.
        context.secondDerivative.assign(row.length, 0.0f);
        PeakResult result;
        EXPECT_THROW(searchPeak(context, SampleVector(row.length, 1.0f), row.start, row.end, result),
                     std::runtime_error);
    }
}

TEST(SearchPeakReach, RefusesASecondDerivativeOfAnotherLength) {
    // The window [20, 60) fits a curve of 250 values, so the length of the second derivative is
    // what gets refused. One value too many is refused just as one too few is.
    for (std::size_t length : {0u, 249u, 251u}) {
        SCOPED_TRACE(length);
        AnalysisContext context;
        context.secondDerivative.assign(length, 0.0f);
        PeakResult result;
        EXPECT_THROW(searchPeak(context, SampleVector(250, 1.0f), 20, 60, result), std::runtime_error);
    }
}

}  // namespace
}  // namespace scanalgo
