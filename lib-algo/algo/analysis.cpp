// The analysis driver and the published working context.
#include <memory>
#include <mutex>
#include <utility>

#include "display_curve.hpp"
#include "scan_analysis.hpp"
#include "window_scheme.hpp"

namespace scanalgo {
namespace {

// The context of the latest analysis. Each thread analyses into contexts of
// its own and publishes one by pointing `publishedContext` at it, so no lock is
// held while one computes and no curve moves to another thread (or is freed
// there) unless a reader copies it.
std::mutex publishedContextMutex;
std::shared_ptr<const AnalysisContext> publishedContext;  // null before the first analysis

// A thread's two contexts, used in turn. The one written next is never the
// published one: the thread published the other after it (or another thread
// published since). Readers copy only the published context, under the lock,
// so nobody reads a context while its thread writes it.
struct ThreadContexts {
    std::shared_ptr<AnalysisContext> contexts[2] = {std::make_shared<AnalysisContext>(),
                                                    std::make_shared<AnalysisContext>()};
    std::size_t next = 0;
};

ThreadContexts& threadContexts() {
    thread_local ThreadContexts contexts;
    return contexts;
}

void publishAnalysisContext(ThreadContexts& mine) {
    std::shared_ptr<const AnalysisContext> previous = mine.contexts[mine.next];
    {
        const std::lock_guard<std::mutex> lock(publishedContextMutex);
        std::swap(publishedContext, previous);
    }
    mine.next = 1 - mine.next;
    // `previous` is released here, outside the lock.
}

// The analysis steps. The scan is stored in result->input at its place among
// them, moved there when the caller hands it over (processScan's own copy).
template <typename Scan>
void analyse(Scan&& raw, AlgoResult* result, AnalysisContext& context) {
    checkCondition(result != nullptr, "analyseScan: result is null");
    checkCondition(raw.size() == static_cast<std::size_t>(kScanSampleCount), "analyseScan: the scan needs 1200 samples");
    // The thread's contexts keep their storage from one analysis to the next.
    displayCurve(raw, context.curve);
    result->input = std::forward<Scan>(raw);
    context.subsampled = context.curve;
    differentiateInto(context.curve, 5, context.firstDerivative);
    differentiateInto(context.firstDerivative, 5, context.secondDerivative);
    context.baseline = computeBaseline(context.subsampled);
    result->displayData = context.curve;
    for (const PeakWindow& window : kPeakWindows) {
        searchPeak(context, context.curve, window.start, window.end, result->*window.peak);
    }
}

}  // namespace

void analyseScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context) {
    analyse(raw, result, context);
}

std::int32_t processScan(SampleVector raw, AlgoResult* result) {
    checkCondition(result != nullptr, "processScan: result is null");
    if (raw.size() != static_cast<std::size_t>(kScanSampleCount)) return kWrongSampleCount;
    ThreadContexts& mine = threadContexts();
    analyse(std::move(raw), result, *mine.contexts[mine.next]);
    publishAnalysisContext(mine);
    return kDone;
}

AnalysisContext& getAnalysisContext(AnalysisContext& out) {
    const std::lock_guard<std::mutex> lock(publishedContextMutex);
    out = publishedContext ? *publishedContext : AnalysisContext{};
    return out;
}

}  // namespace scanalgo
