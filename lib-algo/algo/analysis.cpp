// The analysis driver and the published working context.
#include <mutex>
#include <utility>

#include "scan_analysis.hpp"

namespace scanalgo {
namespace {

// The context of the latest analysis. Analyses compute on their own contexts
// and only swap the result in here, so no lock is held while one computes.
std::mutex publishedContextMutex;
AnalysisContext publishedContext;

void publishAnalysisContext(AnalysisContext& context) {
    const std::lock_guard<std::mutex> lock(publishedContextMutex);
    std::swap(publishedContext, context);
}

struct Window {
    std::int32_t start;
    std::int32_t end;
    PeakResult AlgoResult::*peak;
};

constexpr Window kWindows[] = {
    {20, 60, &AlgoResult::pin040},   {60, 100, &AlgoResult::pin080},  {100, 140, &AlgoResult::pin120},
    {140, 180, &AlgoResult::pin160}, {180, 220, &AlgoResult::pin200},
};

}  // namespace

void analyseScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context) {
    checkCondition(result != nullptr, "analyseScan: result is null");
    checkCondition(raw.size() == static_cast<std::size_t>(kScanSampleCount), "analyseScan: the scan needs 1200 samples");
    const SampleVector super = upSampling(raw, static_cast<std::int32_t>(raw.size()), 5);
    const SampleVector subsample = subSampling(super, 24);
    result->input = raw;
    context.subsampled = subsample;
    context.curve = subsample;
    context.firstDerivative = differentiate(context.curve, 5);
    context.secondDerivative = differentiate(context.firstDerivative, 5);
    context.baseline = computeBaseline(subsample);
    result->displayData = context.curve;
    for (const Window& window : kWindows) {
        searchPeak(context, context.curve, window.start, window.end, result->*window.peak);
    }
}

std::int32_t processScan(SampleVector raw, AlgoResult* result) {
    checkCondition(result != nullptr, "processScan: result is null");
    if (raw.size() != static_cast<std::size_t>(kScanSampleCount)) return kWrongSampleCount;
    AnalysisContext context;
    analyseScan(raw, result, context);
    publishAnalysisContext(context);
    return kDone;
}

AnalysisContext& getAnalysisContext(AnalysisContext& out) {
    const std::lock_guard<std::mutex> lock(publishedContextMutex);
    out = publishedContext;
    return out;
}

}  // namespace scanalgo
