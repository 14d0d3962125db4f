// upSampling and subSampling: worked values, the rounding they keep, the
// saturating truncation, and the arguments they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <stdexcept>

#include <scanalgo/curve_operations.hpp>

#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

using namespace scantest;



struct UpRow {
    const char* name;
    SampleVector input;
    std::int32_t count;
    std::int32_t factor;
    SampleVector expected;
};

TEST(UpSampling, WorkedValues) {
    const UpRow rows[] = {
        {"0, 10, 20 by 5", {0, 10, 20}, 3, 5, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 0, 0, 0, 0}},
        // Each step adds the float 0.2 to the previous value, so the error grows
        // along the segment: 100.4, 100.6 and 100.8 would each round differently.
        {"100, 101 by repeated addition",
         {100, 101},
         2,
         5,
         {100, 0x1.90ccccp+6f, 0x1.919998p+6f, 0x1.926664p+6f, 0x1.93333p+6f, 101, 0, 0, 0, 0}},
        {"count 0", {1, 2, 3}, 0, 5, {}},
        {"count 1 places nothing", {7, 8}, 1, 4, {0, 0, 0, 0}},
        {"factor 1 copies the first count samples", {1.5f, -2, kInf, 4, 5}, 4, 1, {1.5f, -2, kInf, 4}},
        {"count below the input size", {0, 3, 6, 9}, 2, 3, {0, 1, 2, 3, 0, 0}},
        {"falling segment", {4, 0}, 2, 4, {4, 3, 2, 1, 0, 0, 0, 0}},
        // −0 stays at the sample positions; −0 + (+0 step) in between is +0.
        {"negative zero", {-0.0f, -0.0f}, 2, 2, {-0.0f, 0.0f, -0.0f, 0}},
    };
    for (const UpRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(sameBits(upSampling(row.input, row.count, row.factor), row.expected));
    }
}

TEST(UpSampling, DoesNotRoundTheMultiplesOfTheStepSeparately) {
    const SampleVector out = upSampling({100, 101}, 2, 5);
    // The documented values lie below the nearest floats to 100.4, 100.6 and 100.8.
    EXPECT_LT(out[2], 100.4f);
    EXPECT_LT(out[3], 100.6f);
    EXPECT_LT(out[4], 100.8f);
}

TEST(UpSampling, NonFiniteSamplesSpreadOnlyOverTheirSegments) {
    const SampleVector out = upSampling({1, kInf, 3, 3}, 4, 2);
    // (inf − 1) / 2 = inf; (3 − inf) / 2 = −inf, and inf + −inf is NaN.
    EXPECT_TRUE(sameBits(out[0], 1.0f));
    EXPECT_TRUE(sameBits(out[1], kInf));
    EXPECT_TRUE(sameBits(out[2], kInf));
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_TRUE(sameBits(out[4], 3.0f));
    EXPECT_TRUE(sameBits(out[5], 3.0f));
    EXPECT_TRUE(sameBits(out[6], 3.0f));
    EXPECT_TRUE(sameBits(out[7], 0.0f));
}

struct RefusedUpRow {
    const char* name;
    std::size_t inputSize;
    std::int32_t count;
    std::int32_t factor;
};

TEST(UpSampling, RefusesBadArguments) {
    const RefusedUpRow rows[] = {
        {"factor 0", 3, 3, 0},
        {"negative factor", 3, 3, -5},
        {"negative count", 3, -1, 5},
        {"count beyond the input", 3, 4, 5},
        {"count on an empty input", 0, 1, 1},
        // Would need more than 2^31 − 1 samples; must be refused before allocating.
        {"count x factor beyond the int range", 1000, 1000, kIntMax / 1000 + 1},
        {"largest factor with two samples", 2, 2, kIntMax},
    };
    for (const RefusedUpRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(upSampling(SampleVector(row.inputSize, 1.0f), row.count, row.factor), std::runtime_error);
    }
}

TEST(UpSampling, CountZeroAcceptsAnyFactor) {
    EXPECT_TRUE(upSampling({1.0f}, 0, kIntMax).empty());
}

struct SubRow {
    const char* name;
    SampleVector input;
    std::int32_t factor;
    SampleVector expected;
};

TEST(SubSampling, WorkedValues) {
    const SubRow rows[] = {
        {"1.5 .. 9.5 by 3", {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f}, 3, {2, 5, 5}},
        {"a tenth sample changes nothing", {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f}, 3, {2, 5, 5}},
        {"negated", {-1.5f, -2.5f, -3.5f, -4.5f, -5.5f, -6.5f, -7.5f, -8.5f, -9.5f}, 3, {-2, -5, -5}},
        {"factor 1 truncates each sample", {1.7f, -2.5f, 3.9f, 8.2f}, 1, {1, -2, 3, 3}},
        // Each partial sum is truncated: 0.9 → 0, then 0 + 1.5 → 1, so 1 / 2 = 0,
        // where a float sum (2.4) would give 1.
        {"partial sums truncated", {0.9f, 1.5f, 4, 4}, 2, {0, 0}},
        {"partial sums truncated toward zero", {-0.9f, -1.5f, 4, 4}, 2, {0, 0}},
        // −5 / 3 is −1 (toward zero), not −2.
        {"integer division toward zero", {-2, -3, 0, 7, 7, 7}, 3, {-1, -1}},
        {"the last full block is never written", {6, 6, 9, 9, 100, 100}, 2, {6, 9, 9}},
        {"exactly twice the factor", {4, 4, 4, 8, 8, 8}, 3, {4, 4}},
        {"last point repeats the one before", {1, 2, 3, 4, 5, 6, 7, 8}, 2, {1, 3, 5, 5}},
    };
    for (const SubRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(sameBits(subSampling(row.input, row.factor), row.expected));
    }
}

TEST(SubSampling, TruncationSaturatesLikeJava) {
    const SubRow rows[] = {
        {"NaN gives 0 and the sum restarts from it", {5, kNaN, 3, 3, 0, 0}, 1, {5, 0, 3, 3, 0, 0}},
        {"NaN inside a block", {kNaN, 6, 3, 3}, 2, {3, 3}},
        {"+infinity saturates to 2^31 - 1", {kInf, 1, 0, 0}, 1, {2147483648.0f, 1, 0, 0}},
        {"-infinity saturates to -2^31", {-kInf, 1, 0, 0}, 1, {-2147483648.0f, 1, 0, 0}},
        {"beyond the int range", {3.0e9f, -3.0e9f, 0, 0}, 1, {2147483648.0f, -2147483648.0f, 0, 0}},
        // trunc(3e9) = 2^31 − 1, which is 2^31 as a float; 2^31 − 1e9 = 1147483648, halved.
        {"saturated sum carried on", {3.0e9f, -1.0e9f, 0, 0}, 2, {573741824.0f, 573741824.0f}},
        // 2^31 + −inf is −inf, which saturates to −2^31.
        {"both limits in one block", {kInf, -kInf, 0, 0}, 2, {-1073741824.0f, -1073741824.0f}},
    };
    for (const SubRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(sameBits(subSampling(row.input, row.factor), row.expected));
    }
}

TEST(SubSampling, RefusesBadArguments) {
    struct Row {
        const char* name;
        std::size_t inputSize;
        std::int32_t factor;
    };
    const Row rows[] = {
        {"factor 0", 10, 0},
        {"negative factor", 10, -2},
        {"shorter than twice the factor", 5, 3},
        {"empty", 0, 1},
        {"one sample", 1, 1},
        {"largest factor", 10, kIntMax},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(subSampling(SampleVector(row.inputSize, 1.0f), row.factor), std::runtime_error);
    }
}

// Blocks are summed several at a time; each must still get its own sum, with
// the same truncation and saturation as a lone block. 37 means (38 blocks of
// 2), so that the grouping does not come out even.
TEST(SubSampling, EveryBlockOfALongInputIsItsOwn) {
    struct Block {
        float first;
        float second;
        float mean;
    };
    const Block blocks[] = {
        {0.9f, 1.5f, 0},
        {-0.9f, -1.5f, 0},
        {-2, -1, -1},
        {kInf, 1, 1073741824.0f},  // (2^31 − 1) / 2, as a float
        {-kInf, 1, -1073741824.0f},
        {kNaN, 6, 3},
        {6, kNaN, 0},
        {3.0e9f, -1.0e9f, 573741824.0f},
        {kInf, -kInf, -1073741824.0f},
        {7, 8, 7},
        {12.5f, 3.25f, 7},
    };
    constexpr std::size_t kBlocks = 38;
    SampleVector input;
    SampleVector expected;
    for (std::size_t b = 0; b < kBlocks; ++b) {
        const Block& block = blocks[(b * 7) % std::size(blocks)];
        input.push_back(block.first);
        input.push_back(block.second);
        expected.push_back(block.mean);
    }
    expected.back() = expected[kBlocks - 2];
    EXPECT_TRUE(sameBits(subSampling(input, 2), expected));
}

// Segments are filled several at a time; each must equal the same two samples
// up-sampled on their own.
TEST(UpSampling, EverySegmentOfALongInputIsItsOwn) {
    const SampleVector input = {100, 101,  100,  -3.5f, 1e8f, 7,    kInf, 2,   2,   -kInf, 0.1f, 0.3f, 0.7f, 1e-30f,
                                5,   1e30f, -0.0f, 0.0f, 17,  17.5f, 3,    1e7f, -9,  250,   251,  4,    4,    64};
    for (std::int32_t factor : {5, 3}) {
        SCOPED_TRACE(factor);
        const std::size_t f = static_cast<std::size_t>(factor);
        const SampleVector out = upSampling(input, static_cast<std::int32_t>(input.size()), factor);
        for (std::size_t i = 0; i + 1 < input.size(); ++i) {
            const SampleVector alone = upSampling({input[i], input[i + 1]}, 2, factor);
            const SampleVector segment(out.begin() + static_cast<std::ptrdiff_t>(f * i),
                                       out.begin() + static_cast<std::ptrdiff_t>(f * (i + 1)));
            EXPECT_TRUE(sameBits(segment, SampleVector(alone.begin(), alone.begin() + factor))) << "segment " << i;
        }
        EXPECT_TRUE(sameBits(out[f * (input.size() - 1)], input.back()));
    }
}

// The display path of a scan: up by 5, then block means of 24 (4.8 scan samples each).
TEST(Resampling, ScanRampToDisplayPoints) {
    const SampleVector display = subSampling(upSampling(ramp(1200), 1200, 5), 24);
    ASSERT_EQ(display.size(), 250u);
    const SampleVector head(display.begin(), display.begin() + 6);
    const SampleVector tail(display.end() - 5, display.end());
    EXPECT_TRUE(sameBits(head, {1, 6, 11, 16, 21, 25}));
    EXPECT_TRUE(sameBits(tail, {1177, 1182, 1187, 1192, 1192}));
}

TEST(Resampling, FlatScanStaysFlat) {
    const SampleVector display = subSampling(upSampling(SampleVector(1200, 1000.0f), 1200, 5), 24);
    EXPECT_TRUE(sameBits(display, SampleVector(250, 1000.0f)));
}

}  // namespace
}  // namespace scanalgo
