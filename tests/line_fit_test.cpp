// differentiate, getWindow, linearFit, linearRegression and isNearlyEqual.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include <scanalgo/curve_operations.hpp>

#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

using namespace scantest;



// ---- differentiate ----------------------------------------------------------

struct DifferentiateRow {
    const char* name;
    SampleVector curve;
    std::int32_t window;
    // As long as curve: positions too near an end for a centred window repeat the slope of the
    // nearest full window.
    SampleVector expected;
};

TEST(Differentiate, WorkedValues) {
    // In the squares the window at index 1 gives (4 - 0) / 2 = 2, which index 0 repeats. The spike
    // of 10 lies at offset -1 from centre 3 and gives -10 / 10 = -1, the divisor being 4 + 1 + 0 +
    // 1 + 4, the spread of the positions. In the last row the product loses 1 to rounding, and -1
    // / 28 is the expected slope. Curves shorter than the window but longer than half of it give
    // zeros.
    const DifferentiateRow rows[] = {
        {"squares, window 3", {0, 1, 4, 9, 16}, 3, {2, 2, 4, 6, 6}},
        {"one spike, window 5", {0, 0, 10, 0, 0, 0, 0}, 5, {0, 0, 0, -1, -2, -2, -2}},
        {"constant is exactly +0", SampleVector(9, 7.0f), 5, SampleVector(9, 0.0f)},
        {"ramp is exactly 1", ramp(10), 5, SampleVector(10, 1.0f)},
        {"window 1 on an empty curve", {}, 1, {}},
        {"3 values, window 5", {1, 2, 3}, 5, {0, 0, 0}},
        {"4 values, window 5", {1, 2, 3, 4}, 5, {0, 0, 0, 0}},
        {"2 values, window 3", {5, 9}, 3, {0, 0}},
        {"exactly one window", {0, 2, 4, 6, 8}, 5, {2, 2, 2, 2, 2}},
        {"window 7", {0, 0, 0, 7, 0, 0, 0, 0}, 7, {0, 0, 0, 0, -0.25f, -0.25f, -0.25f, -0.25f}},
        // 3 × 5592407 = 16777221 is rounded to the float 16777220 before it is
        // summed; the exact product would give 559240.6875.
        {"x·y rounded to float", {0, 0, 0, 5592407, 0}, 5, SampleVector(5, 559240.625f)},
        // The same rounding through a wider window: exact products would cancel to 0.
        {"x·y rounded to float, window 7", {0, 0, 0, 5592407, 0, 0, 0}, 7, SampleVector(7, -0x1.24924ap-5f)},
    };
    for (const DifferentiateRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(sameBits(differentiate(row.curve, row.window), row.expected));
    }
}

TEST(Differentiate, ConstantTenthIsNotQuiteFlat) {
    // 0.1f widened to double is not 0.1, and x·y is rounded to float first, so
    // the fitted slope of a constant 0.1f is a tiny positive number, not 0.
    const SampleVector out = differentiate(SampleVector(12, 0.1f), 5);
    // The windows all hold the same values, so their place in the curve must not change a single
    // bit of the slope.
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameBits(out[i], out[0]));
    }
    // The tolerance 1e-14 is far below 7.45e-10, so a slope of exactly 0 is out of range.
    EXPECT_NEAR(out[0], 7.45058e-10f, 1e-14f);
    EXPECT_GT(out[0], 0.0f);
}

// For y = k², the least-squares slope over a symmetric window is exactly 2i at
// its centre i. Every length from one window up to several hundred values, so
// every way of cutting the windows into groups gives each window its own slope.
TEST(Differentiate, EveryWindowGetsItsOwnSlope) {
    for (std::int32_t window : {3, 5, 9}) {
        const std::size_t half = static_cast<std::size_t>(window / 2);
        for (std::size_t length = static_cast<std::size_t>(window); length <= 300; ++length) {
            SCOPED_TRACE(testing::Message() << "window " << window << ", length " << length);
            SampleVector squares(length);
            // The largest square, 299² = 89401, is well below 2^24, so the inputs are exact
            // floats.
            for (std::size_t k = 0; k < length; ++k) squares[k] = static_cast<float>(k * k);
            SampleVector expected(length);
            for (std::size_t i = 0; i < length; ++i) {
                // Near the ends the centre is clamped to the first or last full window: with
                // window 5 and length 10, i = 0 uses centre 2 and expects 4, and i = 9 uses centre
                // 7 and expects 14. The length is at least the window, which keeps the unsigned
                // subtraction from wrapping.
                const std::size_t centre = std::min(std::max(i, half), length - half - 1);
                expected[i] = static_cast<float>(2 * centre);
            }
            // ASSERT ends the test at the first wrong length instead of repeating the failure for
            // the lengths after it.
            ASSERT_TRUE(sameBits(differentiate(squares, window), expected));
        }
    }
}

// A NaN or an infinity spoils exactly the windows that contain it, wherever it
// lies, and no other window.
TEST(Differentiate, NonFiniteValuesSpoilOnlyTheirWindows) {
    const std::size_t length = 300;
    for (float bad : {kNaN, kInf, -kInf}) {
        for (std::size_t position : {0u, 2u, 3u, 63u, 64u, 65u, 66u, 67u, 68u, 127u, 130u, 200u, 297u, 299u}) {
            SCOPED_TRACE(testing::Message() << bad << " at " << position);
            SampleVector curve = ramp(length);
            curve[position] = bad;
            const SampleVector out = differentiate(curve, 5);
            for (std::size_t i = 0; i < length; ++i) {
                // Clamped as the ends are, so a bad value at 0 sits in the window of centre 2 and
                // spoils outputs 0, 1 and 2, while one at 200 spoils 198 to 202. Since centre is
                // at least 2, centre - 2 cannot wrap.
                const std::size_t centre = std::min<std::size_t>(std::max<std::size_t>(i, 2), length - 3);
                const bool inWindow = centre - 2 <= position && position <= centre + 2;
                if (inWindow) {
                    // NaN and infinity both pass; which of them the sums end in is left open.
                    EXPECT_FALSE(std::isfinite(out[i])) << "at " << i;
                } else {
                    EXPECT_TRUE(sameBits(out[i], 1.0f)) << "at " << i;
                }
            }
        }
    }
}

// A single position has no spread to fit against, however long the curve. The empty curve in
// WorkedValues returns without error because it has no window to fit.
TEST(Differentiate, WindowOfOneHasNoSpread) {
    for (std::size_t length : {1u, 2u, 250u}) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(throwsMessage([&] { differentiate(ramp(length), 1); }, kNoSpread));
    }
}

TEST(Differentiate, RefusesCurvesTooShortForTheEnds) {
    struct Row {
        std::size_t length;
        std::int32_t window;
    };
    // In each row the length is at most window / 2, rounded down: 2 values are too few for window
    // 5, while WorkedValues shows that 3 are enough.
    const Row rows[] = {{0, 3}, {1, 3}, {0, 5}, {2, 5}, {3, 7}, {100, 201}, {0, kIntMax}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.length << " values, window " << row.window);
        EXPECT_THROW(differentiate(SampleVector(row.length, 1.0f), row.window), std::runtime_error);
    }
}

// ---- getWindow --------------------------------------------------------------

TEST(GetWindow, CopiesTheCentredValues) {
    struct Row {
        std::int32_t centre;
        std::int32_t size;
        SampleVector expected;
    };
    // Sizes are odd, and the window runs from centre - size / 2 to centre + size / 2. On ten
    // values size 9 fits at centres 4 and 5 alone, and size 3 at 1 to 8.
    const Row rows[] = {
        {4, 3, {3, 4, 5}}, {4, 1, {4}}, {1, 3, {0, 1, 2}}, {8, 3, {7, 8, 9}}, {4, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {5, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {0, 1, {0}}, {9, 1, {9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "centre " << row.centre << ", size " << row.size);
        EXPECT_TRUE(sameBits(getWindow(ramp(10), row.centre, row.size), row.expected));
    }
}

TEST(GetWindow, RefusesWindowsOutsideTheCurve) {
    struct Row {
        std::int32_t centre;
        std::int32_t size;
    };
    // Zero, negative and even sizes are refused, and so are windows that pass either end: centre 5
    // with size 11 would need index 10. With centre kIntMax and size 3 the upper end does not fit
    // in 32 bits, so a bounds check that computes it in that type would overflow.
    const Row rows[] = {
        {4, 0},       {4, -1},      {4, 2},      {4, 4},      {0, 3},     {9, 3},          {-1, 1},
        {10, 1},      {5, 11},      {kIntMax, 3}, {kIntMin, 3}, {kIntMax, 1}, {kIntMin, kIntMax},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "centre " << row.centre << ", size " << row.size);
        EXPECT_THROW(getWindow(ramp(10), row.centre, row.size), std::runtime_error);
    }
}

// ---- linearFit and linearRegression -----------------------------------------

TEST(LinearFit, FitsAgainstThePositions) {
    // The positions are 0 to 3, so the values lie on y = 2x + 1.
    const float values[] = {1, 3, 5, 7};
    float slope = 0, intercept = 0;
    linearFit(values, 4, slope, intercept);
    EXPECT_TRUE(sameBits(slope, 2.0f));
    EXPECT_TRUE(sameBits(intercept, 1.0f));
}

TEST(LinearFit, EmptyGivesNaNAndNegativeCountIsRefused) {
    const float values[] = {1, 2};
    float slope = 0, intercept = 0;
    linearFit(values, 0, slope, intercept);
    EXPECT_TRUE(std::isnan(slope));
    EXPECT_TRUE(std::isnan(intercept));
    // A count of 0 reads nothing, so a null pointer is accepted here, while the same pointer with
    // a count of 2 is refused below.
    linearFit(nullptr, 0, slope, intercept);
    EXPECT_TRUE(std::isnan(slope));
    EXPECT_THROW(linearFit(values, -1, slope, intercept), std::runtime_error);
    EXPECT_THROW(linearFit(nullptr, 2, slope, intercept), std::runtime_error);
    // A single point is a valid count that fails on spread, so the message is checked and not just
    // the exception type.
    EXPECT_TRUE(throwsMessage([&] { linearFit(values, 1, slope, intercept); }, kNoSpread));
}

// The number of pairs is the size of x; y may be longer.
struct RegressionRow {
    const char* name;
    SampleVector x;
    SampleVector y;
    float slope;
    float intercept;
};

TEST(LinearRegression, WorkedValues) {
    // In the last row both means are 4093 and the slope is about -0.52, so the intercept is 4093 +
    // 0.52 × 4093, about 6221.36. The hexadecimal literals pin down the exact floats.
    const RegressionRow rows[] = {
        {"two groups on y = 2x + 1", {0, 1, 2, 10, 11, 12}, {1, 3, 5, 21, 23, 25}, 2.0f, 1.0f},
        {"extra y values are ignored", {0, 1, 2}, {1, 3, 5, 1000}, 2.0f, 1.0f},
        {"falling", {0, 1, 2, 3}, {3, 2, 1, 0}, -1.0f, 3.0f},
        // x·y and x·x are rounded to float before they are summed: with exact
        // products this fit would give slope −0.5 and intercept 6139.5.
        {"products rounded to float", {4090, 4092, 4097}, {4097, 4090, 4092}, -0x1.0a3d7p-1f, 0x1.84d5c2p+12f},
    };
    for (const RegressionRow& row : rows) {
        SCOPED_TRACE(row.name);
        float slope = 0, intercept = 0;
        linearRegression(row.x, row.y, slope, intercept);
        EXPECT_TRUE(sameBits(slope, row.slope));
        EXPECT_TRUE(sameBits(intercept, row.intercept));
    }
}

// Having no pairs ends in NaN and not in the error for missing spread. Surplus y values do not
// count as pairs.
TEST(LinearRegression, NoPairsGiveNaNWithoutError) {
    float slope = 0, intercept = 0;
    linearRegression({}, {}, slope, intercept);
    EXPECT_TRUE(std::isnan(slope));
    EXPECT_TRUE(std::isnan(intercept));
    linearRegression({}, {1, 2}, slope, intercept);
    EXPECT_TRUE(std::isnan(slope));
}

TEST(LinearRegression, RefusesXWithoutSpread) {
    struct Row {
        const char* name;
        SampleVector x;
    };
    // Spread is the sum of squared distances from the mean: for 0 and 0.01 it is 2 × 0.005² =
    // 0.00005. The call below passes as many y values as x values, so their number cannot be what
    // throws.
    const Row rows[] = {
        {"one pair", {3}},
        {"equal x", {4, 4, 4}},
        {"spread 0.00005 is within the tolerance", {0, 0.01f}},
        {"equal x 1000", {1000, 1000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float slope = 0, intercept = 0;
        EXPECT_TRUE(throwsMessage([&] { linearRegression(row.x, SampleVector(row.x.size(), 1.0f), slope, intercept); },
                                  kNoSpread));
    }
    // Spread 0.0001125 is just beyond it.
    float slope = 0, intercept = 0;
    // Here the spread is 2 × 0.0075². The constant y then makes the slope exactly +0.
    EXPECT_NO_THROW(linearRegression({0, 0.015f}, {1, 1}, slope, intercept));
    EXPECT_TRUE(sameBits(slope, 0.0f));
}

TEST(LinearRegression, NaNSpreadIsNotRefused) {
    float slope = 0, intercept = 0;
    // A comparison with a NaN spread is false, so the fit goes through and the NaN reaches both
    // results.
    linearRegression({0, kNaN, 2}, {1, 2, 3}, slope, intercept);
    EXPECT_TRUE(std::isnan(slope));
    EXPECT_TRUE(std::isnan(intercept));
}

TEST(LinearRegression, RefusesFewerYThanX) {
    float slope = 0, intercept = 0;
    // The pair count comes from x, so a shorter y would be read past its end.
    EXPECT_THROW(linearRegression({0, 1, 2}, {1, 2}, slope, intercept), std::runtime_error);
    EXPECT_THROW(linearRegression({0}, {}, slope, intercept), std::runtime_error);
}

// ---- isNearlyEqual ----------------------------------------------------------

TEST(IsNearlyEqual, ToleranceIsInclusiveAndTheDifferenceIsAFloat) {
    struct Row {
        float a;
        float b;
        float tolerance;
        bool expected;
    };
    // The rule is |a - b| <= tolerance. A NaN on either side makes the comparison false, even for
    // 0 against 0, and a negative tolerance is below any distance. With an infinite tolerance inf
    // <= inf holds.
    const Row rows[] = {
        {0, 0.0001f, 0.0001f, true},
        {0.0001f, 0, 0.0001f, true},
        {0, 0.00011f, 0.0001f, false},
        {1, 1, 0, true},
        {1, std::nextafter(1.0f, 2.0f), 0, false},
        {0.0f, -0.0f, 0, true},
        {1, 2, -1, false},
        // 1 − (−1e-8) rounds to exactly 1 in float (it would exceed 1 in double).
        {1, -1e-8f, 1, true},
        {kNaN, 0, 1, false},
        {0, kNaN, 1, false},
        {0, 0, kNaN, false},
        {kInf, kInf, 0, false},  // inf − inf is NaN
        {kInf, 1, kInf, true},
        {-kInf, 1, 1e38f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " vs " << row.b << " within " << row.tolerance);
        EXPECT_EQ(isNearlyEqual(row.a, row.b, row.tolerance), row.expected);
    }
}

}  // namespace
}  // namespace scanalgo
