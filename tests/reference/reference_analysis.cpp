// The analysis written out as plainly as it is described, one step per line.
// Every read goes through at(), so a step that strays outside its curve throws
// std::out_of_range here instead of reading past the end.
#include "reference_analysis.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "numeric_conversion.hpp"

namespace scanreference {
namespace {

// The index is signed and 64-bit, so a step that goes below zero arrives here as a negative number
// and is caught, instead of wrapping round to a huge unsigned one.
float& at(SampleVector& values, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(values.size())) {
        throw std::out_of_range("reference: index " + std::to_string(index) + " outside " +
                                std::to_string(values.size()) + " values");
    }
    return values[static_cast<std::size_t>(index)];
}

// Casting away const is harmless because the other overload only hands back a reference, which is
// read and returned by value.
float at(const SampleVector& values, std::int64_t index) { return at(const_cast<SampleVector&>(values), index); }

std::int64_t sizeOf(const SampleVector& values) { return static_cast<std::int64_t>(values.size()); }

void require(bool condition, const char* message) {
    if (!condition) throw std::runtime_error(message);
}

}  // namespace

// ---- Resampling -------------------------------------------------------------

SampleVector referenceUpSampling(const SampleVector& input, std::int32_t count, std::int32_t factor) {
    require(factor >= 1, "upSampling: factor < 1");
    require(count >= 0 && count <= sizeOf(input), "upSampling: count outside the input");
    // The product is formed in 64 bits, so the check itself cannot overflow.
    require(static_cast<std::int64_t>(count) * factor <= std::numeric_limits<std::int32_t>::max(),
            "upSampling: count x factor beyond the int range");
    const std::int64_t f = factor;
    SampleVector result(static_cast<std::size_t>(count * f), 0.0f);
    // Each pass fills one gap between neighbours. For {0, 10, 20} and factor 5, indexes 0 to 10
    // become 0, 2, 4 … 20, while 11 to 14 keep their initial zero because no right-hand neighbour
    // exists. With a count of 1 the loop does not run and the result is all zeros.
    for (std::int64_t i = 0; i <= count - 2; ++i) {
        at(result, f * i) = at(input, i);
        at(result, f * (i + 1)) = at(input, i + 1);
        const float step = (at(input, i + 1) - at(input, i)) / static_cast<float>(factor);
        for (std::int64_t j = 0; j <= f - 2; ++j) {
            // Each point builds on the one before it, so float rounding accumulates along the gap;
            // start + j * step could give different last bits.
            at(result, f * i + j + 1) = at(result, f * i + j) + step;
        }
    }
    return result;
}

SampleVector referenceSubSampling(const SampleVector& input, std::int32_t factor) {
    require(factor >= 1, "subSampling: factor < 1");
    // Two full blocks are the minimum because the last output is copied from the one before it, at
    // m - 2.
    require(sizeOf(input) >= 2 * static_cast<std::int64_t>(factor), "subSampling: input shorter than 2 x factor");
    const std::int64_t size = sizeOf(input);
    const std::int64_t m = size / factor;
    SampleVector result(static_cast<std::size_t>(m), 0.0f);
    std::int32_t sum = 0;
    std::int64_t outputIndex = 0;
    for (std::int64_t k = 0; k < size; ++k) {
        // A block is closed by the first sample of the next one, so with 6000 samples and factor
        // 24 the loop writes slots 0 to 248, the last at k = 5976.
        if (k > 0 && k % factor == 0) {
            // Both operands are integers, so the mean loses its fraction before it becomes a
            // float: a sum of 50 over 24 gives 2.
            at(result, outputIndex) = static_cast<float>(sum / factor);
            ++outputIndex;
            sum = 0;
        }
        // The sum is cut to an integer after each addition, not once per block: 1.5 and 1.5 give
        // 1, then 2.5 cut to 2. Summing in float and truncating at the end would give 3.
        sum = scanalgo::truncateToInt(static_cast<float>(sum) + at(input, k));
    }
    // The last slot takes its neighbour's value, even if the loop has already written it, as
    // happens when size is not a multiple of factor. In referenceProcessScan this also keeps the
    // zero tail of the upsampled curve out of the output.
    at(result, m - 1) = at(result, m - 2);
    return result;
}

// ---- Line fits and differentiation -----------------------------------------

bool referenceIsNearlyEqual(float a, float b, float tolerance) {
    const float difference = a - b;
    // The bound is inclusive, and a NaN difference compares false, so NaN is not nearly equal to
    // anything.
    return tolerance >= std::fabs(difference);
}

// Least-squares line through the points. The products are rounded to float before they join the
// double sums, and that rounding is part of the result. Extra y values are ignored. Empty input
// divides zero by zero and yields NaN rather than an exception.
void referenceLinearRegression(const SampleVector& xpoint, const SampleVector& ypoint, float& slope,
                               float& intercept) {
    const std::int64_t n = sizeOf(xpoint);
    require(sizeOf(ypoint) >= n, "linearRegression: fewer y values than x values");
    double sumX = 0.0;
    double sumY = 0.0;
    double sumXY = 0.0;
    double sumXX = 0.0;
    for (std::int64_t k = 0; k < n; ++k) {
        const float x = at(xpoint, k);
        const float y = at(ypoint, k);
        sumX += static_cast<double>(x);
        sumY += static_cast<double>(y);
        const float xy = x * y;
        sumXY += static_cast<double>(xy);
        const float xx = x * x;
        sumXX += static_cast<double>(xx);
    }
    const double count = static_cast<double>(n);
    const double xMean = sumX / count;
    const double yMean = sumY / count;
    const double spread = sumXX - (count * xMean) * xMean;
    // The spread is zero when there is one point or when all x are equal, so no slope exists;
    // slope and intercept are then left as the caller had them. For x = 0 to 4 it is 30 - 5 * 2 *
    // 2 = 10.
    if (referenceIsNearlyEqual(static_cast<float>(spread), 0.0f, 0.0001f)) {
        throw std::runtime_error("sumXX - n * xMean * xMean == 0");
    }
    slope = static_cast<float>((sumXY - (count * xMean) * yMean) / spread);
    // This uses the slope already rounded to float, not the double quotient.
    intercept = static_cast<float>(yMean - static_cast<double>(slope) * xMean);
}

// Uses the positions 0 to count - 1 as x, so the intercept is the line's height at the first
// value. A count of 1 throws in the regression, as its spread is zero.
void referenceLinearFit(const SampleVector& values, std::int32_t count, float& slope, float& intercept) {
    require(count >= 0, "linearFit: negative count");
    SampleVector xpoint;
    SampleVector ypoint;
    for (std::int32_t k = 0; k < count; ++k) {
        xpoint.push_back(static_cast<float>(k));
        ypoint.push_back(at(values, k));
    }
    referenceLinearRegression(xpoint, ypoint, slope, intercept);
}

SampleVector referenceGetWindow(const SampleVector& curve, std::int32_t centre, std::int32_t size) {
    require(size > 0 && size % 2 == 1, "getWindow: size is not positive and odd");
    const std::int64_t h = size / 2;
    SampleVector window;
    for (std::int64_t i = centre - h; i <= centre + h; ++i) window.push_back(at(curve, i));
    return window;
}

// The derivative at i is the slope of the line fitted to the window centred on i. With a window of
// 5, a curve of 3 or 4 values has no full window and gives zeros, and a shorter one throws in the
// edge copy.
SampleVector referenceDifferentiate(const SampleVector& curve, std::int32_t windows_size) {
    require(windows_size > 0, "windows_size <= 0");
    require(windows_size % 2 == 1, "windows_size is not odd");
    const std::int64_t half = (windows_size - 1) / 2;
    const std::int64_t length = sizeOf(curve);
    SampleVector result(curve.size(), 0.0f);
    for (std::int64_t i = half; i < length - half; ++i) {
        const SampleVector window = referenceGetWindow(curve, static_cast<std::int32_t>(i), windows_size);
        float intercept = 0.0f;
        referenceLinearFit(window, windows_size, at(result, i), intercept);
    }
    // The ends have no full window and repeat the nearest computed slope: for 250 values and a
    // window of 5, indexes 0 and 1 copy 2, and 248 and 249 copy 247.
    for (std::int64_t i = 0; i < half; ++i) at(result, i) = at(result, half);
    for (std::int64_t i = length - half; i < length; ++i) at(result, i) = at(result, length - half - 1);
    return result;
}

// ---- Baseline and peaks -----------------------------------------------------

float referenceComputeBaseline(const SampleVector& curve) {
    const std::int64_t n = sizeOf(curve);
    // The number of values that must lie below the limit: 250 - 3750 / 250 = 235 for a curve of
    // 250. The division truncates, so below 17 values the target is n itself, which the passes
    // cannot reach because they skip index 0.
    const std::int64_t target = n - (15 * n) / 250;
    float limit = 500.0f;
    while (true) {
        std::int64_t count = 0;
        float sum = 0.0f;
        for (std::int64_t j = 1; j < n; ++j) {
            if (at(curve, j) < limit) {
                sum = sum + at(curve, j);
                ++count;
            }
        }
        const float previousLimit = limit;
        limit = limit + 50.0f;
        if (count < target) {
            // The same limit would count the same values again, forever.
            if (limit == previousLimit) throw BaselineNeverEnds();
            continue;
        }
        return sum / static_cast<float>(count);
    }
}

// Searches start up to but not including end. The strict comparison keeps the first of equal
// maxima, and start must be a valid index even for an empty range, since it is read before the
// loop.
std::int32_t referenceMaxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start,
                                               std::int32_t end) {
    float best = at(secondDerivative, start);
    std::int32_t bestIndex = start;
    for (std::int32_t i = start; i < end; ++i) {
        if (at(secondDerivative, i) > best) {
            best = at(secondDerivative, i);
            bestIndex = i;
        }
    }
    return bestIndex;
}

// Area between the curve and the straight chord joining its ends, as a magnitude, so a dip counts
// like a bump. For {2, 4, 6, 4, 2} with s = 0 and e = 4, the sum without the end point is 16, the
// chord is (2 + 2) * 4 / 2 = 8, and the area is 8.
float referencePeakArea(const SampleVector& curve, std::int32_t s, std::int32_t e) {
    float sum = 0.0f;
    for (std::int32_t i = s; i < e; ++i) sum = sum + at(curve, i);
    const float ends = at(curve, s) + at(curve, e);
    const std::int64_t width = e > s ? static_cast<std::int64_t>(e) - s : static_cast<std::int64_t>(s) - e;
    const float chord = ends * static_cast<float>(width) / 2.0f;
    return std::fabs(sum - chord);
}

void referenceSearchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start,
                         std::int32_t end, PeakResult& result) {
    // Positions found in the curve are used directly as indexes into the second derivative, so
    // both must have the same length.
    require(context.secondDerivative.size() == curve.size(), "searchPeak: second derivative size");
    // Cleared first, so both early returns leave a complete "not found" record with no values from
    // an earlier search.
    result.findPeak = false;
    result.area = 0.0f;
    result.peakPos = 0;
    result.peakStartPos = 0;
    result.peakEndPos = 0;

    float max = 0.0f;
    std::int32_t idx = 0;
    for (std::int32_t i = start; i < end; ++i) {
        if (at(curve, i) > max) {
            max = at(curve, i);
            idx = i;
        }
    }
    if (max < context.baseline) return;
    const std::int32_t centre = start + (end - start) / 2;
    // The maximum must lie within 15 of the middle: for the range 20 to 60, positions 25 to 55
    // pass. This rejects a maximum on the flank of a neighbouring peak, and also keeps the 20-wide
    // searches below inside the curve for the ranges referenceProcessScan uses.
    if (idx > centre + 15 || idx < centre - 15) return;

    result.peakPos = idx;
    // The peak's edges are taken where the second derivative is greatest on either side of the
    // top, then moved 4 further out. The start therefore lies 5 to 24 before idx and the end 4 to
    // 23 after it.
    result.peakStartPos = referenceMaxSecondDerivativeIndex(context.secondDerivative, idx - 20, idx) - 4;
    result.peakEndPos = referenceMaxSecondDerivativeIndex(context.secondDerivative, idx, idx + 20) + 4;
    result.area = referencePeakArea(curve, result.peakStartPos, result.peakEndPos);
    result.findPeak = true;
}

// ---- Whole analysis ---------------------------------------------------------

std::int32_t referenceProcessScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context) {
    require(result != nullptr, "processScan: result is null");
    // A wrong length returns 1 before result or context is touched.
    if (raw.size() != 1200) return 1;
    // The sizes go 1200 * 5 = 6000, then 6000 / 24 = 250, and the fixed search ranges below rely
    // on those 250 points.
    const SampleVector super = referenceUpSampling(raw, 1200, 5);
    const SampleVector subsample = referenceSubSampling(super, 24);
    result->input = raw;
    context.subsampled = subsample;
    context.curve = subsample;
    context.firstDerivative = referenceDifferentiate(context.curve, 5);
    context.secondDerivative = referenceDifferentiate(context.firstDerivative, 5);
    // The baseline and second derivative must be in the context before the searches, which read
    // both from it.
    context.baseline = referenceComputeBaseline(subsample);
    result->displayData = context.curve;
    referenceSearchPeak(context, context.curve, 20, 60, result->pin040);
    referenceSearchPeak(context, context.curve, 60, 100, result->pin080);
    referenceSearchPeak(context, context.curve, 100, 140, result->pin120);
    referenceSearchPeak(context, context.curve, 140, 180, result->pin160);
    referenceSearchPeak(context, context.curve, 180, 220, result->pin200);
    return 0;
}

std::int32_t referenceProcessScan(const SampleVector& raw, AlgoResult* result) {
    AnalysisContext context;
    return referenceProcessScan(raw, result, context);
}

// ---- Gain advice ------------------------------------------------------------

namespace {

// Truncation toward zero into 1..255; NaN gives 1.
std::int32_t gainCodeOf(double value) {
    // The range is tested before the cast, because converting NaN or an out-of-range double to an
    // integer is undefined.
    if (std::isnan(value) || value < 1.0) return 1;
    if (value >= 256.0) return 255;
    return static_cast<std::int32_t>(value);
}

float fFactorOf(std::int32_t code) {
    const double c = static_cast<double>(static_cast<float>(code));
    return static_cast<float>((c * 0.390625 + 0.125) / 2.15 + 1.0);
}

// Undoes the steps of fFactorOf in reverse order; the added 0.5 turns truncation into rounding.
// Code 100 gives a factor of about 19.23, which comes back as 100.1 and so 100.
std::int32_t fGainOf(float factor) {
    return gainCodeOf(((static_cast<double>(factor) - 1.0) * 2.15 - 0.125) * 255.0 / 100.0 + 0.5);
}

float tFactorOf(std::int32_t code) {
    const double c = static_cast<double>(static_cast<float>(code));
    return static_cast<float>((100.0 * c / 256.0 + 2.4) / 4.7);
}

std::int32_t tGainOf(float factor) {
    return gainCodeOf((static_cast<double>(factor) * 4.7 - 2.4) * 256.0 / 100.0 + 0.5);
}

// Shared by both scan kinds, which differ only in the pair of gain conversions passed in. The gain
// is scaled as a factor, not as a code: with the T pair, code 20 is a factor of about 2.17, and a
// maximum of 100 against a target of 400 makes it 8.69, which is code 98.
std::int32_t preProcess(const SampleVector& scan, std::int32_t scanGain, std::int32_t signalThreshold,
                        std::int32_t targetSignal, PreProcessResult* result, float (*gainToFactor)(std::int32_t),
                        std::int32_t (*factorToGain)(float)) {
    require(result != nullptr, "result is null");
    if (scan.size() != 1200) return 1;
    result->scanAgain = false;
    result->suggestScanGain = scanGain;
    const std::int32_t maximum = referenceScanMaximum(scan);
    // A signal above the threshold keeps the current gain; one exactly equal to it still asks for
    // another scan.
    if (maximum > signalThreshold) return 0;
    float factor = gainToFactor(scanGain);
    // A zero maximum gives no usable ratio, so the factor stays as it is, but another scan is
    // still requested.
    if (maximum != 0) {
        const float ratio = static_cast<float>(targetSignal) / static_cast<float>(maximum);
        factor = factor * ratio;
    }
    result->suggestScanGain = factorToGain(factor);
    result->scanAgain = true;
    return 0;
}

}  // namespace

std::int32_t referenceScanMaximum(const SampleVector& scan) {
    // The running maximum, truncated at every step and compared as a float;
    // the first sample that is not NaN starts it, and only NaN gives 0.
    std::size_t first = 0;
    while (first < scan.size() && std::isnan(scan[first])) ++first;
    // An empty scan ends here too.
    if (first == scan.size()) return 0;
    std::int32_t maximum = scanalgo::truncateToInt(scan[first]);
    for (std::size_t i = first + 1; i < scan.size(); ++i) {
        // Starting from a sample rather than zero lets the maximum be negative. Truncation can
        // lift it above the samples: -5.5 starts it at -5, and a later -5.2 does not replace it.
        if (scan[i] > static_cast<float>(maximum)) maximum = scanalgo::truncateToInt(scan[i]);
    }
    return maximum;
}

std::int32_t referenceFScanPreProcess(const SampleVector& scan, std::int32_t scanGain, std::int32_t signalThreshold,
                                      std::int32_t targetSignal, PreProcessResult* result) {
    return preProcess(scan, scanGain, signalThreshold, targetSignal, result, fFactorOf, fGainOf);
}

std::int32_t referenceTScanPreProcess(const SampleVector& scan, std::int32_t scanGain, std::int32_t signalThreshold,
                                      std::int32_t targetSignal, PreProcessResult* result) {
    return preProcess(scan, scanGain, signalThreshold, targetSignal, result, tFactorOf, tGainOf);
}

// ---- Auxiliary curve tools --------------------------------------------------

SampleVector referenceSmooth(const SampleVector& curve, std::int32_t windows_size) {
    require(windows_size > 0, "windows_size <= 0");
    require(windows_size % 2 == 1, "windows_size is not odd");
    const std::int64_t half = (windows_size - 1) / 2;
    const std::int64_t length = sizeOf(curve);
    SampleVector result(curve.size(), 0.0f);
    for (std::int64_t i = half; i < length - half; ++i) {
        float sum = 0.0f;
        // Each window is summed afresh, so rounding does not carry from one position to the next
        // as it would in a sliding sum.
        for (std::int64_t k = i - half; k <= i + half; ++k) sum = sum + at(curve, k);
        at(result, i) = sum / static_cast<float>(windows_size);
    }
    // The ends repeat the nearest full mean: {3, 6, 9, 12} with a window of 3 gives {6, 6, 9, 9}.
    for (std::int64_t i = 0; i < half; ++i) at(result, i) = at(result, half);
    for (std::int64_t i = length - half; i < length; ++i) at(result, i) = at(result, length - half - 1);
    return result;
}

// Fits one common line through several stretches of samples. Starts 10 and 50 with length 3 use x
// = 10, 11, 12, 50, 51, 52, and a sample covered by two stretches counts twice.
void referenceSegmentLinearFit(const SampleVector& samples, const std::vector<std::int32_t>& starts,
                               std::int32_t length, float& slope, float& intercept) {
    SampleVector xpoint;
    SampleVector ypoint;
    for (const std::int32_t s : starts) {
        for (std::int64_t j = s; j < static_cast<std::int64_t>(s) + length; ++j) {
            // x is the position in samples, not in the stretch, so the intercept refers to index 0
            // of samples.
            xpoint.push_back(static_cast<float>(j));
            ypoint.push_back(at(samples, j));
        }
    }
    referenceLinearRegression(xpoint, ypoint, slope, intercept);
}

}  // namespace scanreference
