// The whole analysis on any 1200 samples, and the refusal of any other count:
// the documented invariants, the same bits on every vector path, and the
// plain transcription in tests/reference.
// Input: uint8 flags (bit 0: use a wrong count, taken from the next uint16),
// then one block of samples (fuzz_input.hpp).
#include <algorithm>
#include <cmath>

#include "fuzz_input.hpp"
#include "path_operations.hpp"
#include "reference_analysis.hpp"
#include "scan_test_support.hpp"

using namespace scanalgo;
using scantest::sameBits;
using scantest::sameContext;
using scantest::samePeak;
using scantest::sameResult;

namespace {

// The transcription's baseline takes one pass per limit of 50: only curves
// below this let it finish in milliseconds.
constexpr float kReferenceCurveLimit = 1.0e5f;

void checkPeak(const PeakResult& peak, const PeakWindow& window, const AnalysisContext& context) {
    if (!peak.findPeak) {
        FUZZ_CHECK(samePeak(peak, PeakResult{}));
        return;
    }
    const std::int32_t centre = centreOf({window.start, window.end});
    FUZZ_CHECK(window.start <= peak.peakPos && peak.peakPos < window.end);
    FUZZ_CHECK(std::abs(peak.peakPos - centre) <= kCentreTolerance);
    FUZZ_CHECK(0 <= peak.peakStartPos && peak.peakStartPos < peak.peakPos && peak.peakPos < peak.peakEndPos &&
               peak.peakEndPos < kDisplayPointCount);
    FUZZ_CHECK(std::isfinite(peak.area) && peak.area >= 0.0f);
    FUZZ_CHECK(context.curve[static_cast<std::size_t>(peak.peakPos)] >= context.baseline);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scanfuzz::Input in(data, size);
    const std::uint8_t flags = in.take<std::uint8_t>();
    std::size_t count = static_cast<std::size_t>(kScanSampleCount);
    if (flags & 1u) {
        count = in.take<std::uint16_t>() % 2401u;
        if (count == static_cast<std::size_t>(kScanSampleCount)) ++count;
    }
    const SampleVector scan = scanfuzz::readSamples(in, count);

    AnalysisContext before;
    getAnalysisContext(before);
    AlgoResult first;
    first.input = {1.0f};  // a wrong count must leave even this as it is
    const std::int32_t code = processScan(scan, &first);
    AnalysisContext published;
    getAnalysisContext(published);

    if (count != static_cast<std::size_t>(kScanSampleCount)) {
        FUZZ_CHECK(code == kWrongSampleCount);
        FUZZ_CHECK(first.input.size() == 1 && first.input[0] == 1.0f && first.displayData.empty());
        FUZZ_CHECK(sameContext(before, published));
        return 0;
    }

    FUZZ_CHECK(code == kDone);
    FUZZ_CHECK(sameBits(first.input, scan));
    FUZZ_CHECK(first.displayData.size() == static_cast<std::size_t>(kDisplayPointCount));
    for (float value : first.displayData) FUZZ_CHECK(std::isfinite(value) && value == std::trunc(value));
    // The published context is this analysis's own (nothing else runs here).
    FUZZ_CHECK(sameBits(published.curve, first.displayData));
    FUZZ_CHECK(sameBits(published.subsampled, first.displayData));
    FUZZ_CHECK(published.firstDerivative.size() == first.displayData.size());
    FUZZ_CHECK(published.secondDerivative.size() == first.displayData.size());
    FUZZ_CHECK(std::isfinite(published.baseline));
    for (const PeakWindow& window : kPeakWindows) checkPeak(first.*window.peak, window, published);

    // Again, and on every path: the same bits.
    AlgoResult second;
    FUZZ_CHECK(processScan(SampleVector(scan), &second) == kDone);
    FUZZ_CHECK(sameResult(second, first));
    AnalysisContext again;
    FUZZ_CHECK(sameContext(getAnalysisContext(again), published));
    for (const VectorPath path : availableVectorPaths()) {
        AlgoResult onPath;
        FUZZ_CHECK(processScan(SampleVector(scan), &onPath, path) == kDone);
        FUZZ_CHECK(sameResult(onPath, first));
        FUZZ_CHECK(sameContext(getAnalysisContext(again), published));
    }

    if (*std::max_element(first.displayData.begin(), first.displayData.end()) < kReferenceCurveLimit) {
        AlgoResult plain;
        AnalysisContext plainContext;
        FUZZ_CHECK(scanreference::referenceProcessScan(scan, &plain, plainContext) == kDone);
        FUZZ_CHECK(sameBits(plain.displayData, first.displayData));
        for (const PeakWindow& window : kPeakWindows) FUZZ_CHECK(samePeak(plain.*window.peak, first.*window.peak));
        FUZZ_CHECK(sameContext(plainContext, published));
    }
    return 0;
}
