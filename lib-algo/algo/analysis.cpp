// The analysis driver: the steps of one scan's analysis in order.
#include <utility>

#include <scanalgo/curve_operations.hpp>
#include <scanalgo/scan_analysis.hpp>

#include "display_curve.hpp"
#include "exactness.hpp"
#include "path_operations.hpp"
#include "preconditions.hpp"
#include "published_context.hpp"
#include "window_scheme.hpp"

namespace scanalgo {
namespace {

// The analysis steps. The scan is stored in result->input at its place among
// them, moved there when the caller hands it over (processScan's own copy).
template <typename Scan>
void analyse(Scan&& raw, AlgoResult* result, AnalysisContext& context, VectorPath path) {
    checkCondition(result != nullptr, "analyseScan: result is null");
    checkCondition(raw.size() == static_cast<std::size_t>(kScanSampleCount), "analyseScan: the scan needs 1200 samples");
    checkAvailable(path, "analyseScan");
    // A context keeps its curves' storage from one analysis to the next.
    displayCurve(raw, context.curve, path);
    result->input = std::forward<Scan>(raw);
    context.subsampled = context.curve;
    differentiateInto(context.curve, kDerivativeWindow, context.firstDerivative, path);
    differentiateInto(context.firstDerivative, kDerivativeWindow, context.secondDerivative, path);
    context.baseline = computeBaseline(context.subsampled, path);
    result->displayData = context.curve;
    for (const PeakWindow& window : kPeakWindows) {
        searchPeak(context, context.curve, window.start, window.end, result->*window.peak, path);
    }
}

}  // namespace

void analyseScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context, VectorPath path) {
    analyse(raw, result, context, path);
}

void analyseScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context) {
    analyse(raw, result, context, defaultVectorPath());
}

std::int32_t processScan(SampleVector raw, AlgoResult* result, VectorPath path) {
    checkCondition(result != nullptr, "processScan: result is null");
    if (raw.size() != static_cast<std::size_t>(kScanSampleCount)) return kWrongSampleCount;
    analyse(std::move(raw), result, threadWorkingContext(), path);
    publishThreadWorkingContext();
    return kDone;
}

std::int32_t processScan(SampleVector raw, AlgoResult* result) {
    return processScan(std::move(raw), result, defaultVectorPath());
}

}  // namespace scanalgo
