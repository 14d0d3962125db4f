// Every building block with any arguments: each call either refuses with
// std::runtime_error or returns a result with its documented shape, the same
// bits on a second call, and the values of the plain transcription in
// tests/reference. Any other exception escapes and libFuzzer reports it.
// Input: uint8 operation, three arguments, uint16 curve length, a block of
// samples, then (by operation) a second block or a list of starts.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <scanalgo/curve_operations.hpp>
#include <scanalgo/curve_tools.hpp>

#include "fuzz_input.hpp"
#include "path_operations.hpp"
#include "reference_analysis.hpp"
#include "scan_test_support.hpp"

using namespace scanalgo;
using namespace scanreference;
using scantest::sameBits;
using scantest::sameValues;

namespace {

// Requests whose memory or work grows with the arguments are legitimate but
// would only slow the fuzzer: longer outputs and larger curve × window
// products than these are skipped.
constexpr std::int64_t kOutputLimit = std::int64_t{1} << 20;
constexpr std::int64_t kWindowWorkLimit = std::int64_t{1} << 16;
constexpr std::size_t kMaxCurve = 4096;
// The transcription's baseline takes one pass per limit of 50: only curves
// below this let it finish in milliseconds.
constexpr float kReferenceCurveLimit = 1.0e5f;

bool sameFitBits(float slope, float intercept, float slope2, float intercept2) {
    return sameBits(slope, slope2) && sameBits(intercept, intercept2);
}

bool sameFit(float slope, float intercept, float slope2, float intercept2) {
    return sameValues(slope, slope2) && sameValues(intercept, intercept2);
}

// The operation's bits on every vector path.
template <typename Operation, typename Result>
bool sameOnEveryPath(Operation onPath, const Result& expected) {
    for (const VectorPath path : availableVectorPaths()) {
        if (!sameBits(onPath(path), expected)) return false;
    }
    return true;
}

bool allWholeWithin(const SampleVector& values, std::size_t from, float bound) {
    return std::all_of(values.begin() + static_cast<std::ptrdiff_t>(std::min(from, values.size())), values.end(),
                       [bound](float v) { return std::fabs(v) <= bound && v == std::trunc(v); });
}

void checkEnds(const SampleVector& out, std::int32_t windows_size) {
    const std::size_t half = static_cast<std::size_t>(windows_size - 1) / 2;
    if (out.empty()) return;
    for (std::size_t i = 0; i < half; ++i) {
        FUZZ_CHECK(sameBits(out[i], out[half]));
        FUZZ_CHECK(sameBits(out[out.size() - 1 - i], out[out.size() - half - 1]));
    }
}

// A sliding-window call does n × window work once it gets past its checks.
bool windowWorkTooLarge(std::size_t n, std::int32_t windows_size) {
    return windows_size > 0 && static_cast<std::size_t>(windows_size) <= n &&
           static_cast<std::int64_t>(n) * windows_size > kWindowWorkLimit;
}

void run(std::uint8_t operation, scanfuzz::Input& in) {
    const std::int32_t a = in.takeArgument();
    const std::int32_t b = in.takeArgument();
    const std::int32_t c = in.takeArgument();
    const std::size_t n = in.take<std::uint16_t>() % (kMaxCurve + 1);
    const SampleVector curve = scanfuzz::readSamples(in, n);

    switch (operation % 12) {
        case 0: {  // upSampling(curve, count a, factor b)
            if (a >= 0 && static_cast<std::size_t>(a) <= n && b >= 1 &&
                static_cast<std::int64_t>(a) * b <= std::numeric_limits<std::int32_t>::max() &&
                static_cast<std::int64_t>(a) * b > kOutputLimit) {
                return;
            }
            const SampleVector out = upSampling(curve, a, b);
            FUZZ_CHECK(out.size() == static_cast<std::size_t>(a) * static_cast<std::size_t>(b));
            const std::size_t factor = static_cast<std::size_t>(b);
            const std::size_t count = static_cast<std::size_t>(a);
            if (count >= 2) {
                for (std::size_t i = 0; i < count; ++i) FUZZ_CHECK(sameBits(out[factor * i], curve[i]));
            }
            if (count >= 1) {
                for (std::size_t j = factor * (count - 1) + 1; j < out.size(); ++j) {
                    FUZZ_CHECK(sameBits(out[j], 0.0f));
                }
            }
            FUZZ_CHECK(sameBits(upSampling(curve, a, b), out));
            FUZZ_CHECK(sameValues(referenceUpSampling(curve, a, b), out));
            break;
        }
        case 1: {  // subSampling(curve, factor a)
            const SampleVector out = subSampling(curve, a);
            FUZZ_CHECK(out.size() == n / static_cast<std::size_t>(a) && out.size() >= 2);
            FUZZ_CHECK(sameBits(out[out.size() - 1], out[out.size() - 2]));
            FUZZ_CHECK(allWholeWithin(out, 0, 2147483648.0f));
            FUZZ_CHECK(sameBits(subSampling(curve, a), out));
            FUZZ_CHECK(sameValues(referenceSubSampling(curve, a), out));
            break;
        }
        case 2:    // differentiate(curve, window a)
        case 3: {  // smooth(curve, window a)
            if (windowWorkTooLarge(n, a)) return;
            const bool slopes = operation % 12 == 2;
            using WindowOperation = SampleVector (*)(const SampleVector&, std::int32_t);
            const WindowOperation operationOf = slopes ? static_cast<WindowOperation>(differentiate) : smooth;
            const SampleVector out = operationOf(curve, a);
            FUZZ_CHECK(out.size() == n);
            checkEnds(out, a);
            FUZZ_CHECK(sameBits(operationOf(curve, a), out));
            if (slopes) {
                FUZZ_CHECK(sameOnEveryPath([&](VectorPath path) { return differentiate(curve, a, path); }, out));
            }
            FUZZ_CHECK(sameValues((slopes ? referenceDifferentiate : referenceSmooth)(curve, a), out));
            break;
        }
        case 4: {  // getWindow(curve, centre a, size b)
            const SampleVector out = getWindow(curve, a, b);
            FUZZ_CHECK(out.size() == static_cast<std::size_t>(b));
            const std::size_t first = static_cast<std::size_t>(a - b / 2);
            FUZZ_CHECK(first + out.size() <= n);
            FUZZ_CHECK(sameBits(out, SampleVector(curve.begin() + static_cast<std::ptrdiff_t>(first),
                                                            curve.begin() + static_cast<std::ptrdiff_t>(first) + b)));
            FUZZ_CHECK(sameBits(referenceGetWindow(curve, a, b), out));
            break;
        }
        case 5: {  // segmentLinearFit(curve, starts…, length a)
            std::vector<std::int32_t> starts(in.take<std::uint8_t>() % 17);
            for (std::int32_t& start : starts) start = in.takeArgument();
            float slope = 0.0f, intercept = 0.0f;
            segmentLinearFit(curve.data(), curve.size(), starts, a, slope, intercept);
            float slope2 = 0.0f, intercept2 = 0.0f;
            segmentLinearFit(curve.data(), curve.size(), starts, a, slope2, intercept2);
            FUZZ_CHECK(sameFitBits(slope, intercept, slope2, intercept2));
            referenceSegmentLinearFit(curve, starts, a, slope2, intercept2);
            FUZZ_CHECK(sameFit(slope, intercept, slope2, intercept2));
            break;
        }
        case 6: {  // computeBaseline(curve)
            const float baseline = computeBaseline(curve);
            // With exact sums the mean of the counted values lies within their range.
            if (n >= 2 && allWholeWithin(curve, 1, 1000.0f)) {
                const auto [low, high] = std::minmax_element(curve.begin() + 1, curve.end());
                FUZZ_CHECK(*low <= baseline && baseline <= *high);
            }
            FUZZ_CHECK(sameBits(computeBaseline(curve), baseline));
            FUZZ_CHECK(sameOnEveryPath([&](VectorPath path) { return computeBaseline(curve, path); }, baseline));
            if (std::none_of(curve.begin() + 1, curve.end(), [](float v) { return v >= kReferenceCurveLimit; })) {
                FUZZ_CHECK(sameValues(referenceComputeBaseline(curve), baseline));
            }
            break;
        }
        case 7:    // linearRegression(x = curve, y = second curve)
        case 8: {  // linearRegression(x = curve, y = curve): the identity line
            const SampleVector y = operation % 12 == 7 ? scanfuzz::readSamples(in, n) : curve;
            float slope = 0.0f, intercept = 0.0f;
            linearRegression(curve, y, slope, intercept);
            // Points on y = x give exactly 1 and 0: the slope's numerator and denominator are
            // the same sums. (No points at all give NaN, as the plain formula does.)
            const bool tame = std::all_of(curve.begin(), curve.end(), [](float v) { return std::fabs(v) <= 1.0e6f; });
            if (operation % 12 == 8 && tame && n >= 2) FUZZ_CHECK(slope == 1.0f && intercept == 0.0f);
            float slope2 = 0.0f, intercept2 = 0.0f;
            linearRegression(curve, y, slope2, intercept2);
            FUZZ_CHECK(sameFitBits(slope, intercept, slope2, intercept2));
            referenceLinearRegression(curve, y, slope2, intercept2);
            FUZZ_CHECK(sameFit(slope, intercept, slope2, intercept2));
            break;
        }
        case 9: {  // linearFit(curve, count a): the count never exceeds the values passed
            if (a > 0 && static_cast<std::size_t>(a) > n) return;
            float slope = 0.0f, intercept = 0.0f;
            linearFit(curve.data(), a, slope, intercept);
            float slope2 = 0.0f, intercept2 = 0.0f;
            referenceLinearFit(curve, a, slope2, intercept2);
            FUZZ_CHECK(sameFit(slope, intercept, slope2, intercept2));
            break;
        }
        case 10: {  // maxSecondDerivativeIndex(curve, a, b) and peakArea(curve, a, b)
            try {
                const std::int32_t index = maxSecondDerivativeIndex(curve, a, b);
                FUZZ_CHECK(index == a || (a <= index && index < b));
                FUZZ_CHECK(index == referenceMaxSecondDerivativeIndex(curve, a, b));
                for (const VectorPath path : availableVectorPaths()) {
                    FUZZ_CHECK(maxSecondDerivativeIndex(curve, a, b, path) == index);
                }
                for (std::int32_t i = a; i < b; ++i) {
                    FUZZ_CHECK(!(curve[static_cast<std::size_t>(i)] > curve[static_cast<std::size_t>(index)]));
                }
            } catch (const std::runtime_error&) {
            }
            const float area = peakArea(curve, a, b);
            FUZZ_CHECK(std::isnan(area) || area >= 0.0f);
            FUZZ_CHECK(sameValues(referencePeakArea(curve, a, b), area));
            FUZZ_CHECK(sameOnEveryPath([&](VectorPath path) { return peakArea(curve, a, b, path); }, area));
            break;
        }
        case 11: {  // searchPeak(context, curve, start a, end b) with any context
            AnalysisContext context;
            context.secondDerivative = (c & 1) ? curve : scanfuzz::readSamples(in, n);
            context.baseline = in.take<float>();
            PeakResult peak{true, 1.0f, 1, 2, 3};
            searchPeak(context, curve, a, b, peak);
            if (peak.findPeak) {
                FUZZ_CHECK(a <= peak.peakPos && peak.peakPos < b);
                FUZZ_CHECK(0 <= peak.peakStartPos && peak.peakStartPos < peak.peakPos &&
                           peak.peakPos < peak.peakEndPos && static_cast<std::size_t>(peak.peakEndPos) < n);
            } else {
                FUZZ_CHECK(peak.area == 0.0f && peak.peakPos == 0 && peak.peakStartPos == 0 && peak.peakEndPos == 0);
            }
            FUZZ_CHECK(sameOnEveryPath(
                [&](VectorPath path) {
                    PeakResult onPath{true, 1.0f, 1, 2, 3};
                    searchPeak(context, curve, a, b, onPath, path);
                    return onPath;
                },
                peak));
            PeakResult plain;
            referenceSearchPeak(context, curve, a, b, plain);
            FUZZ_CHECK(sameValues(peak, plain));
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scanfuzz::Input in(data, size);
    const std::uint8_t operation = in.take<std::uint8_t>();
    try {
        run(operation, in);
    } catch (const std::runtime_error&) {
        // a documented refusal
    }
    return 0;
}
