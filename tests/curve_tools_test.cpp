// The window scheme shared by differentiate and smooth, smooth itself, and
// segmentLinearFit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <scanalgo/curve_operations.hpp>
#include <scanalgo/curve_tools.hpp>

#include "scan_test_support.hpp"
#include "window_scheme.hpp"

namespace scanalgo {
namespace {

using namespace scantest;



// ---- The shared window scheme ----------------------------------------------

using WindowOperation = SampleVector (*)(const SampleVector&, std::int32_t);

struct NamedOperation {
    const char* name;
    WindowOperation operation;
};

// Both operations run through the same tables. The names must match those in the library's error
// texts, since the short-curve test looks for them there.
const NamedOperation kWindowOperations[] = {{"differentiate", differentiate}, {"smooth", smooth}};

TEST(WindowScheme, BothOperationsCheckTheWindowTheSameWay) {
    struct Row {
        std::int32_t window;
        const char* message;
    };
    // -4 is both negative and even and must get the sign message, so the sign is checked before
    // the parity. kIntMax - 1 is the largest even window.
    const Row rows[] = {
        {0, "windows_size <= 0"},       {-1, "windows_size <= 0"},        {-3, "windows_size <= 0"},
        {-4, "windows_size <= 0"},      {kIntMin, "windows_size <= 0"},   {2, "windows_size is not odd"},
        {4, "windows_size is not odd"}, {kIntMax - 1, "windows_size is not odd"},
    };
    for (const NamedOperation& op : kWindowOperations) {
        for (const Row& row : rows) {
            // The size is checked first: also a curve too short for any window gets these messages.
            for (std::size_t length : {0u, 2u, 10u}) {
                SCOPED_TRACE(testing::Message() << op.name << ", window " << row.window << ", length " << length);
                EXPECT_TRUE(throwsMessage([&] { op.operation(SampleVector(length, 1.0f), row.window); }, row.message));
            }
        }
    }
}

TEST(WindowScheme, BothOperationsRefuseTheSameShortCurves) {
    struct Row {
        std::size_t length;
        std::int32_t window;
        bool refused;
    };
    // A curve is refused when the half window is above 0 and the curve has no more values than
    // that: window 5 has half 2, so 2 values are refused and 3 are accepted. With 3 values there
    // is still one at index 2 for the end copies to read.
    const Row rows[] = {
        {0, 1, false}, {0, 3, true},  {1, 3, true},  {2, 3, false}, {2, 5, true},
        {3, 5, false}, {4, 5, false}, {3, 7, true},  {4, 7, false}, {0, kIntMax, true},
    };
    for (const NamedOperation& op : kWindowOperations) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << op.name << ", " << row.length << " values, window " << row.window);
            if (row.refused) {
                try {
                    op.operation(SampleVector(row.length, 1.0f), row.window);
                    ADD_FAILURE() << "not refused";
                } catch (const std::runtime_error& error) {
                    // The refusal names the operation that made it.
                    EXPECT_NE(std::string(error.what()).find(op.name), std::string::npos) << error.what();
                }
            } else {
                // Too short for a whole window: every position is a copied end of 0.
                const SampleVector out = op.operation(SampleVector(row.length, 1.0f), row.window);
                if (static_cast<std::size_t>(row.window) > row.length) {
                    EXPECT_TRUE(sameBits(out, SampleVector(row.length, 0.0f)));
                }
            }
        }
    }
}

// The half window is the window divided by 2, rounded down, so 5 gives 2. The largest odd window,
// kIntMax, must pass without overflow.
TEST(WindowScheme, HalfWindowAndEndCopies) {
    EXPECT_EQ(checkedHalfWindow(1), 0u);
    EXPECT_EQ(checkedHalfWindow(5), 2u);
    EXPECT_EQ(checkedHalfWindow(kIntMax), static_cast<std::size_t>(kIntMax / 2));
    struct Row {
        SampleVector values;
        std::size_t half;
        SampleVector expected;
    };
    // In the third row, half 2 copies index 2 over the first two places and index 4 over the last
    // two. With {1, 2, 3} the leading copy gives {3, 3, 3}, and the trailing copy then takes its 3
    // from index 0; the other order would give {1, 1, 1}.
    const Row rows[] = {
        {{}, 0, {}},
        {{1, 2, 3}, 0, {1, 2, 3}},
        {{1, 2, 3, 4, 5, 6, 7}, 2, {3, 3, 3, 4, 5, 5, 5}},
        {{1, 2, 3, 4, 5, 6, 7}, 3, {4, 4, 4, 4, 4, 4, 4}},
        // Overlapping ends: the leading copy is made first, the trailing one reads it.
        {{1, 2, 3}, 2, {3, 3, 3}},
        {{1, 2, 3, 4}, 2, {3, 3, 3, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.values.size() << " values, half " << row.half);
        SampleVector values = row.values;
        copyEnds(values, row.half);
        EXPECT_TRUE(sameBits(values, row.expected));
    }
}

// ---- smooth -------------------------------------------------------------------

TEST(Smooth, WorkedValues) {
    struct Row {
        const char* name;
        SampleVector curve;
        std::int32_t window;
        SampleVector expected;
    };
    // In the first row the means of whole windows, 2 to 6, fill positions 1 to 5 and the outermost
    // means are copied to the ends. In the NaN row, index 3 reaches outputs 2, 3 and 4 only: a
    // running sum carried from window to window would keep the NaN to the end.
    const Row rows[] = {
        {"window 3 on 1 .. 7", {1, 2, 3, 4, 5, 6, 7}, 3, {2, 2, 3, 4, 5, 6, 6}},
        {"window 5 on a ramp", ramp(10), 5, {2, 2, 2, 3, 4, 5, 6, 7, 7, 7}},
        {"window 1 copies", {1.5f, -2, 1e30f, kInf, kNaN}, 1, {1.5f, -2, 1e30f, kInf, kNaN}},
        // The sum starts from +0, and +0 + −0 is +0.
        {"window 1 turns -0 into +0", {-0.0f}, 1, {0.0f}},
        {"window 1 on an empty curve", {}, 1, {}},
        // 32-bit sum in index order: 1e8 + 1 is 1e8, then − 1e8 leaves 0 (not 1/3).
        {"small values lost in the sum", {1e8f, 1, -1e8f}, 3, {0, 0, 0}},
        {"the same values in another order", {1e8f, -1e8f, 1}, 3, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}},
        {"the sum overflows", {3e38f, 3e38f, -3e38f}, 3, {kInf, kInf, kInf}},
        // A float division: multiplying by 1/3 would give 0x1.5b4e84p+0.
        {"divided, not multiplied by the reciprocal", {0x1.047ae2p+2f, 0, 0}, 3,
         {0x1.5b4e82p+0f, 0x1.5b4e82p+0f, 0x1.5b4e82p+0f}},
        {"3 values, window 5", {1, 2, 3}, 5, {0, 0, 0}},
        {"4 values, window 5", {1, 2, 3, 4}, 5, {0, 0, 0, 0}},
        {"one NaN spoils its windows only", {1, 1, 1, kNaN, 1, 1, 1, 1}, 3, {1, 1, kNaN, kNaN, kNaN, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SampleVector out = smooth(row.curve, row.window);
        ASSERT_EQ(out.size(), row.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The bits of a NaN can vary, so only its being NaN is checked. All other values are
            // compared by bits, which tells +0 from -0 in the row that depends on it.
            if (std::isnan(row.expected[i])) {
                EXPECT_TRUE(std::isnan(out[i])) << "at " << i;
            } else {
                EXPECT_TRUE(sameBits(out[i], row.expected[i])) << "at " << i;
            }
        }
    }
}

// ---- segmentLinearFit -----------------------------------------------------------

struct SegmentRow {
    const char* name;
    SampleVector samples;
    // Index of each segment's first sample; all segments of a row share one length.
    std::vector<std::int32_t> starts;
    std::int32_t length;
    float slope;
    float intercept;
};

// Sample j is 2j + 1, so any segments taken from it lie on the line with slope 2 and intercept 1,
// provided they cover at least two different indices.
SampleVector oddNumbers() {
    SampleVector samples(20);
    for (std::size_t j = 0; j < samples.size(); ++j) samples[j] = static_cast<float>(2 * j + 1);
    return samples;
}

TEST(SegmentLinearFit, WorkedValues) {
    // For the overlapping segments x averages 1 and y 1.75. The sum of xy is 12, less 4 * 1 * 1.75
    // gives 5; the sum of xx is 6, less 4 gives 2. So the slope is 5 / 2 = 2.5 and the intercept
    // 1.75 - 2.5 = -0.75.
    const SegmentRow rows[] = {
        {"two segments of 2j + 1", oddNumbers(), {0, 10}, 3, 2.0f, 1.0f},
        {"single samples of two segments", oddNumbers(), {4, 9}, 1, 2.0f, 1.0f},
        // Pairs (0, 0), (1, 1), (1, 1), (2, 5): overlapping segments count twice.
        {"overlapping segments", {0, 1, 5, 3}, {0, 1}, 2, 2.5f, -0.75f},
        // x is the sample index, not the position inside the segment.
        {"one segment away from 0", {9, 9, 9, 9, 9, 9, 9, 7, 5, 3}, {7}, 3, -2.0f, 21.0f},
        {"segment ending on the last sample", oddNumbers(), {17}, 3, 2.0f, 1.0f},
        {"starts in any order", oddNumbers(), {12, 2, 7}, 2, 2.0f, 1.0f},
    };
    for (const SegmentRow& row : rows) {
        SCOPED_TRACE(row.name);
        float slope = 0, intercept = 0;
        segmentLinearFit(row.samples.data(), row.samples.size(), row.starts, row.length, slope, intercept);
        EXPECT_TRUE(sameBits(slope, row.slope));
        EXPECT_TRUE(sameBits(intercept, row.intercept));
    }
}

// A segment fit's arguments, for the tables of fits that give no line.
struct SegmentArguments {
    const char* name;
    // A bare pointer with its own count, so that a row can pass null. The vector it points into
    // must outlive the table.
    const float* samples;
    std::size_t count;
    std::vector<std::int32_t> starts;
    std::int32_t length;
};

TEST(SegmentLinearFit, NoPairsGiveNaNWithoutError) {
    const SampleVector samples = oddNumbers();
    // Start 20 equals the sample count and is still allowed with length 0, since start + length
    // stays within 20. Without a start or a length there is nothing to read, so null samples are
    // allowed too.
    const SegmentArguments rows[] = {
        {"no start", samples.data(), samples.size(), {}, 3},
        {"length 0", samples.data(), samples.size(), {0, 5}, 0},
        {"length 0 at the end", samples.data(), samples.size(), {20}, 0},
        {"null samples, no start", nullptr, 0, {}, 4},
        {"null samples, length 0", nullptr, 0, {0}, 0},
    };
    for (const SegmentArguments& row : rows) {
        SCOPED_TRACE(row.name);
        // Both begin at 0, so a NaN afterwards shows that the fit wrote them.
        float slope = 0, intercept = 0;
        segmentLinearFit(row.samples, row.count, row.starts, row.length, slope, intercept);
        EXPECT_TRUE(std::isnan(slope));
        EXPECT_TRUE(std::isnan(intercept));
    }
}

TEST(SegmentLinearFit, OneDistinctIndexHasNoSpread) {
    const SampleVector samples = oddNumbers();
    // One pair at x = 4, or the same pair twice, has no spread in x: 16 - 1 * 16 and 32 - 2 * 16
    // are both 0, so no slope exists. Unlike a fit without pairs, this is an error.
    for (const std::vector<std::int32_t>& starts : {std::vector<std::int32_t>{4}, std::vector<std::int32_t>{4, 4}}) {
        SCOPED_TRACE(starts.size());
        float slope = 0, intercept = 0;
        EXPECT_TRUE(throwsMessage(
            [&] { segmentLinearFit(samples.data(), samples.size(), starts, 1, slope, intercept); }, kNoSpread));
    }
}

TEST(SegmentLinearFit, RefusesSegmentsOutsideTheSamples) {
    const SampleVector samples = oddNumbers();
    // Each segment must keep 0 <= start and start + length <= count, which is 20 here: 18 + 3 and
    // 21 + 0 both give 21 and are refused. Two kIntMax added in 32 bits would wrap to -2 and seem
    // to fit, so the bound check must not wrap. A good first start does not excuse a bad later
    // one.
    const SegmentArguments rows[] = {
        {"negative length", samples.data(), samples.size(), {0}, -1},
        {"negative length without starts", samples.data(), samples.size(), {}, -1},
        {"negative start", samples.data(), samples.size(), {3, -1}, 2},
        {"negative start with length 0", samples.data(), samples.size(), {-1}, 0},
        {"one past the last sample", samples.data(), samples.size(), {18}, 3},
        {"start beyond the samples with length 0", samples.data(), samples.size(), {21}, 0},
        {"later segment past the end", samples.data(), samples.size(), {0, 19}, 2},
        {"start + length beyond 32 bits", samples.data(), samples.size(), {kIntMax}, kIntMax},
        {"largest length", samples.data(), samples.size(), {1}, kIntMax},
        {"null samples", nullptr, 10, {0}, 1},
        {"null samples, no count", nullptr, 0, {0}, 1},
    };
    for (const SegmentArguments& row : rows) {
        SCOPED_TRACE(row.name);
        float slope = 1.0f, intercept = 1.0f;
        // Only the exception's type is checked, so the wording of these refusals may change
        // without breaking the test.
        EXPECT_THROW(segmentLinearFit(row.samples, row.count, row.starts, row.length, slope, intercept),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace scanalgo
