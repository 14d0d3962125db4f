// The published context before any analysis. A test executable of its own, so
// that nothing has been analysed in this process before it runs.
#include <gtest/gtest.h>

#include <scanalgo/scan_analysis.hpp>

#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

TEST(FreshProcess, ContextBeforeTheFirstAnalysisIsEmpty) {
    AnalysisContext out;
    out.subsampled = {1, 2};
    out.curve = {3};
    out.firstDerivative = {4};
    out.secondDerivative = {5};
    out.baseline = 6.0f;
    // Replaced, not merged: every field comes from the (empty) published context.
    EXPECT_TRUE(scantest::sameContext(getAnalysisContext(out), AnalysisContext{}));

    AlgoResult result;
    ASSERT_EQ(processScan(SampleVector(1200, 321.0f), &result), kDone);
    getAnalysisContext(out);
    EXPECT_TRUE(scantest::sameBits(out.curve, SampleVector(250, 321.0f)));
    EXPECT_TRUE(scantest::sameBits(out.baseline, 321.0f));
}

}  // namespace
}  // namespace scanalgo
