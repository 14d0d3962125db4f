// The library against the plain reference transcription, bit for bit, on
// thousands of generated inputs, on every vector path this build and
// processor run. Every case is made from its own seed, printed on failure, so
// one failing case can be replayed alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <scanalgo/curve_operations.hpp>
#include <scanalgo/curve_tools.hpp>

#include "display_curve.hpp"
#include "path_operations.hpp"
#include "reference_analysis.hpp"
#include "scan_test_support.hpp"

namespace scanalgo {
namespace {

using namespace scantest;

using namespace scanreference;

constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();

// Sanitizer builds run the same cases, fewer of them.
#ifdef SCAN_REDUCED_TEST_LOAD
constexpr int kLoadDivisor = 10;
constexpr bool kReducedLoad = true;
#else
constexpr int kLoadDivisor = 1;
constexpr bool kReducedLoad = false;
#endif

constexpr int cases(int full) { return std::max(1, full / kLoadDivisor); }

constexpr std::uint32_t kBaseSeed = 20240611u;

std::uint32_t caseSeed(std::uint32_t test, int index) {
    return kBaseSeed + test * 1000003u + static_cast<std::uint32_t>(index);
}

std::string caseName(std::uint32_t seed, const std::string& kind) {
    return "seed " + std::to_string(seed) + " (" + kind + ")";
}

// The NaN that arithmetic makes (inf − inf). Using it for the NaN samples too
// keeps every NaN alike: which of two different NaNs an addition passes on
// depends on the order the compiler puts its operands in, not on the steps.
float arithmeticNaN() {
    volatile float inf = kInf;
    return inf - inf;
}

double uniform(std::mt19937& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

int uniformInt(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

bool chance(std::mt19937& random, double p) { return std::bernoulli_distribution(p)(random); }

double logUniform(std::mt19937& random, double low, double high) {
    return std::exp(uniform(random, std::log(low), std::log(high)));
}

float specialValue(std::mt19937& random) {
    const float specials[] = {arithmeticNaN(), kInf,  -kInf,  kMax,   -kMax,    1e20f,    -1e20f,
                              3e9f,            -3e9f, 1e9f,   1e8f,   -0.0f,    kDenormal, 2147483520.0f};
    return specials[uniformInt(random, 0, static_cast<int>(std::size(specials)) - 1)];
}

// ---- The vector paths ------------------------------------------------------------

const std::vector<VectorPath>& paths() { return availableVectorPaths(); }

// Every path on x86-64 builds with vector code (the scalar build, SCAN_SIMD=OFF,
// and other processors have only the scalar one). The public operations take
// the widest, or SSE2 where the environment sets SCAN_ALGO_NO_AVX: a second
// run of this test sets it.
TEST(VectorPaths, TheDefaultIsTheWidestUnlessTheEnvironmentKeepsAvxOut) {
    ASSERT_FALSE(paths().empty());
    EXPECT_EQ(paths().front(), VectorPath::Scalar);
#if defined(SCAN_EXPECT_SCALAR_ONLY)
    EXPECT_EQ(paths(), std::vector<VectorPath>{VectorPath::Scalar});
#elif defined(__x86_64__)
    EXPECT_TRUE(isAvailable(VectorPath::Sse2));
#endif
    const bool avxKeptOut = std::getenv("SCAN_ALGO_NO_AVX") != nullptr && isAvailable(VectorPath::Avx);
    EXPECT_EQ(defaultVectorPath(), avxKeptOut ? VectorPath::Sse2 : paths().back());
}

TEST(VectorPaths, APathThisProcessorLacksIsRefused) {
    const SampleVector curve(250, 1.0f);
    for (const VectorPath path : {VectorPath::Scalar, VectorPath::Sse2, VectorPath::Avx, static_cast<VectorPath>(7)}) {
        SCOPED_TRACE(nameOf(path));
        AnalysisContext context;
        context.secondDerivative = curve;
        PeakResult peak;
        if (isAvailable(path)) {
            EXPECT_NO_THROW(differentiate(curve, 5, path));
            EXPECT_NO_THROW(computeBaseline(curve, path));
            EXPECT_NO_THROW(searchPeak(context, curve, 100, 140, peak, path));
            EXPECT_NO_THROW(maxSecondDerivativeIndex(curve, 100, 120, path));
        } else {
            EXPECT_THROW(differentiate(curve, 5, path), std::runtime_error);
            EXPECT_THROW(computeBaseline(curve, path), std::runtime_error);
            EXPECT_THROW(searchPeak(context, curve, 100, 140, peak, path), std::runtime_error);
            EXPECT_THROW(maxSecondDerivativeIndex(curve, 100, 120, path), std::runtime_error);
            AlgoResult result;
            EXPECT_THROW(processScan(SampleVector(1200, 1.0f), &result, path), std::runtime_error);
        }
    }
}

// ---- Whole scans ----------------------------------------------------------------

enum class ScanKind { Flat, Noisy, Peaks, Signed, Counts, WindowEdges, Spikes, Large };

const char* nameOf(ScanKind kind) {
    switch (kind) {
        case ScanKind::Flat: return "flat";
        case ScanKind::Noisy: return "noisy";
        case ScanKind::Peaks: return "peaks";
        case ScanKind::Signed: return "negative and fractional";
        case ScanKind::Counts: return "whole counts";
        case ScanKind::WindowEdges: return "peaks on the window limits";
        case ScanKind::Spikes: return "spikes beyond the int range";
        case ScanKind::Large: return "large magnitudes";
    }
    return "?";
}

void addNoise(SampleVector& scan, std::mt19937& random, double deviation) {
    std::normal_distribution<double> noise(0.0, deviation);
    for (float& sample : scan) sample = static_cast<float>(static_cast<double>(sample) + noise(random));
}

// A display centre in or around one of the five windows, or anywhere.
double peakCentre(std::mt19937& random) {
    if (chance(random, 0.7)) return 40.0 * uniformInt(random, 1, 5) + uniform(random, -22.0, 22.0);
    return uniform(random, -10.0, 260.0);
}

SampleVector makeScan(std::mt19937& random, ScanKind kind) {
    const double level = kind == ScanKind::Signed ? uniform(random, -3000.0, 3000.0)
                         : kind == ScanKind::Large ? logUniform(random, 1e5, 1e7)
                         : kind == ScanKind::Counts ? static_cast<double>(uniformInt(random, 0, 300))
                         : chance(random, 0.6)      ? uniform(random, 0.0, 5000.0)
                                                    : uniform(random, 5000.0, 60000.0);
    SampleVector scan(static_cast<std::size_t>(kScanSampleCount), static_cast<float>(level));
    const double scale = std::fabs(level) + 200.0;
    switch (kind) {
        case ScanKind::Flat:
            break;
        case ScanKind::Noisy:
            addNoise(scan, random, uniform(random, 0.0, 0.08) * scale);
            break;
        case ScanKind::Peaks:
        case ScanKind::Large:
        case ScanKind::Spikes:
            for (int p = uniformInt(random, 0, 6); p > 0; --p) {
                addGaussian(scan, {peakCentre(random), uniform(random, 0.0, 2.0) * scale, uniform(random, 2.0, 40.0)});
            }
            if (chance(random, 0.7)) addNoise(scan, random, uniform(random, 0.0, 0.05) * scale);
            break;
        case ScanKind::Signed:
            for (int p = uniformInt(random, 0, 6); p > 0; --p) {
                addGaussian(scan, {peakCentre(random), uniform(random, -1.5, 2.0) * scale, uniform(random, 2.0, 30.0)});
            }
            addNoise(scan, random, uniform(random, 0.0, 0.2) * scale);
            break;
        case ScanKind::Counts:
            for (int p = uniformInt(random, 0, 5); p > 0; --p) {
                addGaussian(scan, {peakCentre(random), uniform(random, 0.0, 400.0), uniform(random, 2.0, 25.0)});
            }
            addNoise(scan, random, uniform(random, 0.0, 3.0));
            for (float& sample : scan) sample = std::round(sample);
            break;
        case ScanKind::WindowEdges: {
            // Peaks right at, just inside and just outside the accepted range
            // around a centre, on a window's first or last point, or in pairs.
            const double offsets[] = {-16, -15, -14, 14, 15, 16, -20, 19, 0};
            for (int p = uniformInt(random, 1, 4); p > 0; --p) {
                const double centre = 40.0 * uniformInt(random, 1, 5) + offsets[uniformInt(random, 0, 8)];
                const double height = chance(random, 0.5) ? 1000.0 : uniform(random, 100.0, 3000.0);
                addGaussian(scan, {centre, height, uniform(random, 1.0, 6.0)});
            }
            if (chance(random, 0.5)) {
                for (float& sample : scan) sample = std::round(sample / 8.0f) * 8.0f;
            }
            break;
        }
    }
    if (kind == ScanKind::Spikes) {
        // At most five samples: they reach no more than ten display points,
        // fewer than the fourteen the baseline may leave out.
        for (int s = uniformInt(random, 1, 5); s > 0; --s) {
            scan[static_cast<std::size_t>(uniformInt(random, 0, kScanSampleCount - 1))] = specialValue(random);
        }
    }
    return scan;
}

ScanKind kindOfCase(int index) {
    // Large magnitudes cost the reference's baseline a pass per 50 counts:
    // only a few of them.
    if (index % 500 == 17) return ScanKind::Large;
    const ScanKind kinds[] = {ScanKind::Flat,   ScanKind::Noisy,  ScanKind::Peaks,       ScanKind::Peaks,
                              ScanKind::Signed, ScanKind::Counts, ScanKind::WindowEdges, ScanKind::Spikes};
    return kinds[index % 8];
}

TEST(WholeAnalysis, MatchesTheReference) {
    const int count = cases(2000);
    int peaksFound[5] = {};
    for (int index = 0; index < count; ++index) {
        const std::uint32_t seed = caseSeed(1, index);
        std::mt19937 random(seed);
        const ScanKind kind = kindOfCase(index);
        if (kReducedLoad && kind == ScanKind::Large) continue;
        const SampleVector scan = makeScan(random, kind);
        SCOPED_TRACE(caseName(seed, nameOf(kind)));

        AlgoResult expected;
        AnalysisContext expectedContext;
        ASSERT_EQ(referenceProcessScan(scan, &expected, expectedContext), kDone);
        for (const VectorPath path : paths()) {
            SCOPED_TRACE(nameOf(path));
            AlgoResult result;
            ASSERT_EQ(processScan(scan, &result, path), kDone);
            AnalysisContext context;
            getAnalysisContext(context);
            ASSERT_TRUE(sameResult(result, expected));
            ASSERT_TRUE(sameContext(context, expectedContext));
        }

        for (std::size_t w = 0; w < kPeakWindowCount; ++w) {
            peaksFound[w] += (expected.*kPeakWindows[w].peak).findPeak ? 1 : 0;
        }
    }
    // The scans must exercise both outcomes in every window.
    for (std::size_t w = 0; w < kPeakWindowCount; ++w) {
        SCOPED_TRACE(w);
        EXPECT_GT(peaksFound[w], count / 20);
        EXPECT_LT(peaksFound[w], count - count / 20);
    }
}

// ---- Resampling -------------------------------------------------------------------

SampleVector randomSamples(std::mt19937& random, std::size_t size) {
    SampleVector values(size);
    const int style = uniformInt(random, 0, 3);
    const double magnitude = logUniform(random, 1e-3, 1e9);
    for (float& value : values) {
        switch (style) {
            case 0: value = static_cast<float>(uniform(random, -magnitude, magnitude)); break;
            case 1: value = static_cast<float>(std::round(uniform(random, -magnitude, magnitude))); break;
            case 2: value = static_cast<float>(uniform(random, 0.0, 1.0) * std::pow(10.0, uniform(random, -40, 38))); break;
            default: value = static_cast<float>(uniform(random, -10.0, 10.0)); break;
        }
        if (chance(random, 0.02)) value = specialValue(random);
        if (!std::isnan(value) && chance(random, 0.01)) value = -value;  // a negated NaN would be a second NaN
    }
    return values;
}

TEST(Resampling, MatchesTheReference) {
    for (int index = 0; index < cases(3000); ++index) {
        const std::uint32_t seed = caseSeed(2, index);
        std::mt19937 random(seed);
        // Sometimes long enough for many blocks of 24, as in the analysis.
        const int size = chance(random, 0.15) ? uniformInt(random, 300, 1500) : uniformInt(random, 0, 300);
        const SampleVector input = randomSamples(random, static_cast<std::size_t>(size));
        SCOPED_TRACE(caseName(seed, std::to_string(input.size()) + " samples"));

        const std::int32_t count = chance(random, 0.3) ? size : uniformInt(random, 0, size);
        const std::int32_t factor = chance(random, 0.3) ? 5 : uniformInt(random, 1, 12);
        ASSERT_TRUE(sameBits(upSampling(input, count, factor), referenceUpSampling(input, count, factor)))
            << "upSampling count " << count << ", factor " << factor;

        const std::int32_t block = chance(random, 0.3) ? 24 : uniformInt(random, 1, 40);
        if (input.size() >= 2 * static_cast<std::size_t>(block)) {
            ASSERT_TRUE(sameBits(subSampling(input, block), referenceSubSampling(input, block)))
                << "subSampling factor " << block;
        } else {
            EXPECT_THROW(subSampling(input, block), std::runtime_error) << "factor " << block;
        }
    }
}

// The analysis's display curve, made without the up-sampled curve in between,
// against the two resampling steps: on assay-like scans, on scans of special
// values, and with NaNs of two payloads (a display point is a whole number, so
// no NaN may reach it whichever one an addition passes on).
TEST(DisplayCurve, MatchesTheReferenceResampling) {
    for (int index = 0; index < cases(3000); ++index) {
        const std::uint32_t seed = caseSeed(12, index);
        std::mt19937 random(seed);
        const bool assayLike = index % 3 == 0;
        SampleVector scan = assayLike ? makeScan(random, kindOfCase(index / 3))
                                      : randomSamples(random, static_cast<std::size_t>(kScanSampleCount));
        if (assayLike && index % 2 == 0) {
            // A sample on or just past the bound below which the plain truncating step is taken.
            const float bound = kPlainSampleBound;
            const float edges[] = {bound, -bound, std::nextafter(bound, kInf), -std::nextafter(bound, kInf)};
            scan[static_cast<std::size_t>(uniformInt(random, 0, kScanSampleCount - 1))] = edges[uniformInt(random, 0, 3)];
        }
        if (index % 3 == 2) {
            const float payloads[] = {arithmeticNaN(), std::numeric_limits<float>::quiet_NaN(), std::nanf("7")};
            for (int n = uniformInt(random, 1, 12); n > 0; --n) {
                scan[static_cast<std::size_t>(uniformInt(random, 0, kScanSampleCount - 1))] =
                    payloads[uniformInt(random, 0, 2)];
            }
        }
        SCOPED_TRACE(caseName(seed, assayLike ? nameOf(kindOfCase(index / 3)) : "special values"));
        const SampleVector expected = referenceSubSampling(referenceUpSampling(scan, 1200, 5), 24);
        for (const VectorPath path : paths()) ASSERT_TRUE(sameBits(displayCurve(scan, path), expected)) << nameOf(path);
    }
}

// Scans whose every sample lies within the plain bound, up to it: the AVX
// steps take them, with partial sums up to 2^31 in magnitude; whole samples
// and fractions.
TEST(DisplayCurve, LargeSamplesWithinThePlainBoundMatchTheReference) {
    for (int index = 0; index < cases(300); ++index) {
        const std::uint32_t seed = caseSeed(16, index);
        std::mt19937 random(seed);
        const double reach = static_cast<double>(kPlainSampleBound) * (index % 4 == 0 ? 1.0 : uniform(random, 0.0, 1.0));
        SampleVector scan(static_cast<std::size_t>(kScanSampleCount));
        for (float& sample : scan) {
            const double value = uniform(random, -reach, reach);
            sample = static_cast<float>(index % 3 == 0 ? std::trunc(value) : value);
            if (!(std::fabs(sample) <= kPlainSampleBound)) sample = kPlainSampleBound;
        }
        SCOPED_TRACE(caseName(seed, "samples within ±" + std::to_string(reach)));
        const SampleVector expected = referenceSubSampling(referenceUpSampling(scan, 1200, 5), 24);
        for (const VectorPath path : paths()) ASSERT_TRUE(sameBits(displayCurve(scan, path), expected)) << nameOf(path);
    }
}

// The AVX display curve's block means come from a product with 1/24 rather
// than int division; they must agree on every whole float below 2^31 (every
// integer below 2^24, then every float of the binades up to 2^31), both signs.
TEST(DisplayCurve, AvxMeansEqualIntDivisionOnEveryWholeSum) {
    if (!isAvailable(VectorPath::Avx)) GTEST_SKIP() << "no AVX here";
    float sums[8] = {};
    float means[8];
    // Sanitizer builds take every 61st value.
    const std::uint32_t stride = kReducedLoad ? 61u : 1u;
    const std::uint32_t twoTo24 = bitsOf(16777216.0f);
    const std::uint32_t twoTo31 = bitsOf(2147483648.0f);
    std::size_t wrong = 0;
    std::size_t filled = 0;
    const auto check = [&] {
        wholeMeansWithAvx(sums, means);
        for (std::size_t l = 0; l < filled; ++l) {
            const float expected = static_cast<float>(static_cast<std::int32_t>(sums[l]) / 24);
            if (!sameBits(means[l], expected) && wrong++ == 0) {
                ADD_FAILURE() << "sum " << describe(sums[l]) << ": " << describe(means[l]) << ", int division "
                              << describe(expected);
            }
        }
        filled = 0;
    };
    const auto add = [&](float sum) {
        sums[filled++] = sum;
        sums[filled++] = -sum;
        if (filled == 8) check();
    };
    for (std::uint32_t n = 0; n < (1u << 24); n += stride) add(static_cast<float>(n));
    for (std::uint32_t bits = twoTo24; bits < twoTo31; bits += stride) add(floatOf(bits));
    if (filled > 0) check();
    EXPECT_EQ(wrong, 0u);
}

// ---- Differentiation and smoothing ------------------------------------------------

using Operation = std::function<SampleVector(const SampleVector&, std::int32_t)>;

struct NamedOperation {
    std::string name;
    Operation operation;
};

void compareWindowOperation(std::uint32_t test, const std::vector<NamedOperation>& library,
                            const Operation& reference) {
    const std::int32_t windows[] = {1, 3, 3, 5, 5, 5, 7, 9, 11, 21, 51, 0, 4, -3};
    for (int index = 0; index < cases(3000); ++index) {
        const std::uint32_t seed = caseSeed(test, index);
        std::mt19937 random(seed);
        const SampleVector curve = randomSamples(random, static_cast<std::size_t>(uniformInt(random, 0, 320)));
        const std::int32_t window = windows[uniformInt(random, 0, static_cast<int>(std::size(windows)) - 1)];
        SCOPED_TRACE(caseName(seed, std::to_string(curve.size()) + " values, window " + std::to_string(window)));

        bool referenceRefused = false;
        SampleVector expected;
        try {
            expected = reference(curve, window);
        } catch (const std::exception&) {
            referenceRefused = true;
        }
        for (const NamedOperation& named : library) {
            SCOPED_TRACE(named.name);
            if (referenceRefused) {
                EXPECT_THROW(named.operation(curve, window), std::runtime_error);
            } else {
                ASSERT_TRUE(sameBits(named.operation(curve, window), expected));
            }
        }
    }
}

std::vector<NamedOperation> differentiateOnEveryPath() {
    std::vector<NamedOperation> operations;
    for (const VectorPath path : paths()) {
        operations.push_back({nameOf(path), [path](const SampleVector& curve, std::int32_t window) {
                                  return differentiate(curve, window, path);
                              }});
    }
    return operations;
}

TEST(Differentiate, MatchesTheReference) {
    compareWindowOperation(3, differentiateOnEveryPath(), referenceDifferentiate);
}

// A curve's second derivative, as the analysis takes it.
TEST(Differentiate, TwiceMatchesTheReference) {
    for (int index = 0; index < cases(1000); ++index) {
        const std::uint32_t seed = caseSeed(4, index);
        std::mt19937 random(seed);
        SCOPED_TRACE(caseName(seed, "250 values"));
        const SampleVector curve = randomSamples(random, 250);
        const SampleVector expected = referenceDifferentiate(referenceDifferentiate(curve, 5), 5);
        for (const VectorPath path : paths()) {
            ASSERT_TRUE(sameBits(differentiate(differentiate(curve, 5, path), 5, path), expected)) << nameOf(path);
        }
    }
}

// Whole numbers within ±2^21, as a display curve holds, take single-precision
// steps on the vector paths: curves right up to the bound (−0 among them), and
// the same with one value just past it or one fraction, which the fits then
// take as before.
TEST(Differentiate, WholeNumbersAroundTheirBoundMatchTheReference) {
    constexpr float kBound = 2097152.0f;
    for (int index = 0; index < cases(2000); ++index) {
        const std::uint32_t seed = caseSeed(14, index);
        std::mt19937 random(seed);
        const std::size_t size = static_cast<std::size_t>(chance(random, 0.5) ? 250 : uniformInt(random, 5, 40));
        const double magnitude = logUniform(random, 1.0, kBound);
        SampleVector curve(size);
        for (float& value : curve) {
            value = static_cast<float>(std::round(uniform(random, -magnitude, magnitude)));
            if (chance(random, 0.05)) value = chance(random, 0.5) ? kBound : -kBound;
            if (chance(random, 0.05)) value = -0.0f;
        }
        const int spoil = index % 3;  // 0: none, 1: a value past the bound, 2: a fraction
        const std::size_t spoilt = static_cast<std::size_t>(uniformInt(random, 0, static_cast<int>(size) - 1));
        if (spoil == 1) curve[spoilt] = chance(random, 0.5) ? kBound + 1.0f : -kBound - 1.0f;
        if (spoil == 2) curve[spoilt] += 0.5f;
        SCOPED_TRACE(caseName(seed, std::to_string(size) + " whole values, spoilt " + std::to_string(spoil)));
        const SampleVector expected = referenceDifferentiate(curve, 5);
        for (const VectorPath path : paths()) ASSERT_TRUE(sameBits(differentiate(curve, 5, path), expected)) << nameOf(path);
    }
}

// The two identities the single-precision slopes of whole numbers rest on, on
// every value they are taken for, through the fit's own steps: 10 · (S / 5)
// gives 2S back for every whole sum |S| ≤ 5 · 2^21 of five values, and the
// 64-bit quotient N / 10 narrowed is the 32-bit quotient for every whole
// numerator |N| ≤ 2^24.
TEST(Differentiate, WholeNumberSlopesRestOnExactIdentities) {
    volatile double count = 5.0;  // the fit's n, xMean · n and spread for a window of five
    volatile double countXMean = 10.0;
    volatile double spread = 10.0;
    const std::int64_t stride = kReducedLoad ? 61 : 1;
    std::int64_t wrongSums = 0;
    for (std::int64_t s = -(std::int64_t{5} << 21); s <= (std::int64_t{5} << 21); s += stride) {
        const double sumY = static_cast<double>(s);
        if (countXMean * (sumY / count) != 2.0 * sumY && wrongSums++ == 0) ADD_FAILURE() << "sum " << s;
    }
    std::int64_t wrongQuotients = 0;
    for (std::int64_t n = -(std::int64_t{1} << 24); n <= (std::int64_t{1} << 24); n += stride) {
        const float narrowed = static_cast<float>(static_cast<double>(n) / spread);
        if (!sameBits(narrowed, static_cast<float>(n) / 10.0f) && wrongQuotients++ == 0) ADD_FAILURE() << "numerator " << n;
    }
    EXPECT_EQ(wrongSums, 0);
    EXPECT_EQ(wrongQuotients, 0);
}

TEST(Smooth, MatchesTheReference) { compareWindowOperation(5, {{"smooth", smooth}}, referenceSmooth); }

// ---- Baseline ----------------------------------------------------------------------

// A curve of n values around `level`: noise, some outliers above, and values
// placed exactly on the limits 500, 550, … where the comparison is strict.
// Without outliers the values stay near the level, which bounds the passes.
SampleVector baselineCurve(std::mt19937& random, double level, std::size_t n, bool withOutliers) {
    SampleVector curve(n);
    const double spread = uniform(random, 0.0, 0.3) * (std::fabs(level) + 100.0);
    const double outliers = withOutliers ? uniform(random, 0.0, 0.12) : 0.0;
    const bool onLimits = chance(random, 0.3);
    const bool whole = !onLimits && chance(random, 0.4);  // as display curves are
    for (float& value : curve) {
        double v = level + uniform(random, -spread, spread);
        if (chance(random, outliers)) v += uniform(random, 0.0, 3.0) * (std::fabs(level) + 1000.0);
        if (onLimits) v = 500.0 + 50.0 * std::round((v - 500.0) / 50.0);
        if (whole) v = std::round(v);
        value = static_cast<float>(v);
    }
    if (whole && chance(random, 0.2)) curve[static_cast<std::size_t>(uniformInt(random, 0, static_cast<int>(n) - 1))] += 0.5f;
    if (chance(random, 0.05)) curve[static_cast<std::size_t>(uniformInt(random, 0, static_cast<int>(n) - 1))] = -kInf;
    // No more uncountable values than the baseline may leave out: index 0 is
    // never counted, so that is one fewer than n − target.
    const int allowed = static_cast<int>((15 * n) / 250) - 1;
    if (allowed > 0 && chance(random, 0.3)) {
        for (int u = uniformInt(random, 1, allowed); u > 0; --u) {
            const float uncountable[] = {arithmeticNaN(), kInf, kMax, 1073741824.0f, 3e9f};
            curve[static_cast<std::size_t>(uniformInt(random, 1, static_cast<int>(n) - 1))] =
                uncountable[uniformInt(random, 0, 4)];
        }
    }
    return curve;
}

// computeBaseline on every path against the reference's value.
Comparison baselineOnEveryPath(const SampleVector& curve) {
    const float expected = referenceComputeBaseline(curve);
    for (const VectorPath path : paths()) {
        const Comparison same = sameBits(computeBaseline(curve, path), expected);
        if (!same) return Comparison::differ(std::string(nameOf(path)) + ": " + same.difference());
    }
    return Comparison::agree();
}

void compareBaseline(std::uint32_t seed, double level, std::size_t n, bool withOutliers) {
    std::mt19937 random(seed);
    const SampleVector curve = baselineCurve(random, level, n, withOutliers);
    SCOPED_TRACE(caseName(seed, std::to_string(n) + " values at " + std::to_string(level)));
    ASSERT_TRUE(baselineOnEveryPath(curve));
}

TEST(Baseline, MatchesThePlainPassesAtLowAndMediumLevels) {
    for (int index = 0; index < cases(2000); ++index) {
        const std::uint32_t seed = caseSeed(6, index);
        std::mt19937 random(seed);
        const double level = index % 10 == 0 ? uniform(random, -2000.0, 600.0) : logUniform(random, 1.0, 1e5);
        // Past 283 values more than 16 are left out, which takes the selection among all values.
        const std::size_t n = index % 3 == 0 ? static_cast<std::size_t>(uniformInt(random, 17, 1500)) : 250;
        compareBaseline(seed, level, n, true);
        if (HasFatalFailure()) return;
    }
}

// Each pass of the reference reads every value, and there is one pass per 50
// counts of level, so the highest levels use short curves.
TEST(Baseline, MatchesThePlainPassesAtHighLevels) {
    struct Row {
        double level;
        std::size_t n;
        bool inReducedLoad;
    };
    const Row rows[] = {
        {2e5, 250, true},  {1e6, 17, true},  {1e6, 250, false}, {3e6, 60, false}, {1.6e7, 40, false},
        {2e7, 30, false},  {6e7, 17, false}, {1e8, 20, false},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        if (kReducedLoad && !rows[r].inReducedLoad) continue;
        compareBaseline(caseSeed(7, static_cast<int>(r)), rows[r].level, rows[r].n, false);
        if (HasFatalFailure()) return;
    }
}

// Whole values are summed in integers while their magnitudes add up to at
// most 2^24; past that the float additions round, and only the plain order of
// them gives the right sum. Odd values around that bound, of either sign.
TEST(Baseline, WholeValuesAroundTheExactSumBoundMatchThePlainPasses) {
    const double levels[] = {67000.0, 67371.0, 67381.0, 70001.0, -67381.0, -70001.0};
    for (std::size_t l = 0; l < std::size(levels); ++l) {
        const std::uint32_t seed = caseSeed(13, static_cast<int>(l));
        std::mt19937 random(seed);
        SampleVector curve(250);
        for (float& value : curve) value = static_cast<float>(levels[l] + 2.0 * uniformInt(random, -3, 3));
        SCOPED_TRACE(caseName(seed, "whole values near " + std::to_string(levels[l])));
        ASSERT_TRUE(baselineOnEveryPath(curve));
    }
}

// The limit stops growing at the first float the step no longer changes.
float stallingLimit() {
    float limit = 500.0f;
    while (limit + 50.0f != limit) limit = limit + 50.0f;
    return limit;
}

// Where too few values lie below the stalled limit the plain passes never end:
// the library must refuse those curves, and agree with the reference on the rest.
TEST(Baseline, RefusesWhereThePlainPassesNeverEnd) {
    static const float stall = stallingLimit();
    int refused = 0;
    for (int index = 0; index < cases(2000); ++index) {
        const std::uint32_t seed = caseSeed(8, index);
        std::mt19937 random(seed);
        const std::size_t n = index % 4 == 0 ? static_cast<std::size_t>(uniformInt(random, 1, 80)) : 250;
        SampleVector curve(n);
        for (float& value : curve) value = static_cast<float>(uniform(random, -100.0, 3000.0));
        const std::size_t target = n - (15 * n) / 250;
        // Around the number of values that may be left out, some of them beyond any limit.
        const int leftOut = static_cast<int>(n) - 1 - static_cast<int>(target);
        for (int u = std::max(0, leftOut + uniformInt(random, -3, 3)); u > 0; --u) {
            const float uncountable[] = {arithmeticNaN(), kInf, kMax, stall, std::nextafter(stall, kInf), 3e9f};
            curve[static_cast<std::size_t>(uniformInt(random, 0, static_cast<int>(n) - 1))] =
                uncountable[uniformInt(random, 0, 5)];
        }
        SCOPED_TRACE(caseName(seed, std::to_string(n) + " values"));

        std::size_t countable = 0;
        for (std::size_t j = 1; j < n; ++j) countable += curve[j] < stall ? 1u : 0u;
        if (countable < target) {
            ++refused;
            for (const VectorPath path : paths()) {
                EXPECT_THROW(computeBaseline(curve, path), std::runtime_error) << nameOf(path);
            }
        } else {
            ASSERT_TRUE(baselineOnEveryPath(curve));
        }
    }
    EXPECT_GT(refused, cases(2000) / 10);
}

// ---- peakArea ---------------------------------------------------------------------

// Whole values are summed in any order while their magnitudes add up to at
// most 2^24; past that, or with a value that is not whole or not finite, only
// the plain order gives the right sum. Ranges around that bound, of either
// sign, and ranges with fractions, NaN, ±∞ and −0, over every path.
TEST(PeakArea, MatchesThePlainSumOnEveryPath) {
    struct Row {
        const char* name;
        double level;   // the values: level + an odd whole step …
        int spread;     // … of up to ±spread
        float special;  // and, where not 0, one value replaced by this
        bool fractions;
    };
    const Row rows[] = {
        {"whole, low", 1000.0, 300, 0.0f, false},
        {"whole, high baseline", 60000.0, 3000, 0.0f, false},
        {"whole, around 2^24 in 40 values", 419430.0, 3, 0.0f, false},
        {"whole, around 2^24 in 40 values", 419431.0, 3, 0.0f, false},
        {"whole, around 2^24 in 40 values, negative", -419431.0, 3, 0.0f, false},
        {"whole, past 2^24", 1e6, 7, 0.0f, false},
        {"whole around zero", 0.0, 2, -0.0f, false},
        {"fractions", 1000.0, 300, 0.0f, true},
        {"NaN", 1000.0, 300, arithmeticNaN(), false},
        {"+inf", 1000.0, 300, kInf, false},
        {"-inf", 1000.0, 300, -kInf, false},
        {"beyond 2^24", 1000.0, 300, 3e7f, false},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        for (int index = 0; index < 40; ++index) {
            const std::uint32_t seed = caseSeed(15, static_cast<int>(r) * 100 + index);
            std::mt19937 random(seed);
            SampleVector curve(kDisplayPointCount);
            for (float& value : curve) {
                value = static_cast<float>(row.level + 2.0 * uniformInt(random, -row.spread, row.spread) + 1.0);
                if (row.fractions) value = value + static_cast<float>(uniform(random, -1.0, 1.0));
            }
            const std::int32_t s = uniformInt(random, 0, 200);
            const std::int32_t e = index % 8 == 0 ? uniformInt(random, 0, 249) : s + uniformInt(random, 0, 40);
            if (row.special != 0.0f || std::signbit(row.special)) {
                curve[static_cast<std::size_t>(uniformInt(random, s, std::max(s, e - 1)))] = row.special;
            }
            SCOPED_TRACE(caseName(seed, std::string(row.name) + ", [" + std::to_string(s) + ", " + std::to_string(e) + ")"));
            const float expected = referencePeakArea(curve, s, e);
            for (const VectorPath path : paths()) {
                ASSERT_TRUE(sameBits(peakArea(curve, s, e, path), expected)) << nameOf(path);
            }
        }
    }
}

// ---- Peak search -----------------------------------------------------------------

TEST(SearchPeak, MatchesTheReference) {
    for (int index = 0; index < cases(20000); ++index) {
        const std::uint32_t seed = caseSeed(9, index);
        std::mt19937 random(seed);
        const std::size_t n = chance(random, 0.7) ? 250 : static_cast<std::size_t>(uniformInt(random, 78, 300));
        // Coarse values give equal maxima and equal second-derivative values.
        const double quantum = chance(random, 0.5) ? 1.0 : 0.0;
        const auto value = [&](double low, double high) {
            const double v = uniform(random, low, high);
            return static_cast<float>(quantum > 0.0 ? std::round(v) : v);
        };
        AnalysisContext context;
        SampleVector curve(n);
        const double level = uniform(random, -5.0, 20.0);
        for (float& v : curve) v = value(level - 4.0, level + 4.0);
        const std::int32_t bump = uniformInt(random, 0, static_cast<int>(n) - 1);
        for (int d = -3; d <= 3; ++d) {
            const std::int64_t at = bump + d;
            if (at >= 0 && at < static_cast<std::int64_t>(n)) curve[static_cast<std::size_t>(at)] += value(0.0, 30.0);
        }
        context.secondDerivative.resize(n);
        for (float& v : context.secondDerivative) v = value(-3.0, 3.0);
        context.baseline = chance(random, 0.1) ? curve[static_cast<std::size_t>(bump)] : value(level - 5.0, level + 30.0);

        // Any window whose reads stay inside the curve.
        const std::int32_t width = uniformInt(random, 1, std::min<int>(static_cast<int>(n), 120));
        const std::int32_t lowestStart = std::max(0, 39 - width / 2);
        const std::int32_t highestStart = std::min(static_cast<int>(n) - width, static_cast<int>(n) - 39 - width / 2);
        if (highestStart < lowestStart) continue;
        const std::int32_t start = uniformInt(random, lowestStart, highestStart);
        const std::int32_t end = start + width;
        SCOPED_TRACE(caseName(seed, std::to_string(n) + " values, [" + std::to_string(start) + ", " +
                                        std::to_string(end) + ")"));

        PeakResult expected{true, 5.0f, 1, 2, 3};
        referenceSearchPeak(context, curve, start, end, expected);
        for (const VectorPath path : paths()) {
            PeakResult result{true, 6.0f, 4, 5, 6};
            searchPeak(context, curve, start, end, result, path);
            ASSERT_TRUE(samePeak(result, expected)) << nameOf(path);
        }
    }
}

// ---- Segment fits and gain advice ---------------------------------------------------

TEST(SegmentLinearFit, MatchesTheReference) {
    for (int index = 0; index < cases(3000); ++index) {
        const std::uint32_t seed = caseSeed(10, index);
        std::mt19937 random(seed);
        const SampleVector samples = randomSamples(random, static_cast<std::size_t>(uniformInt(random, 0, 200)));
        const std::int32_t length = uniformInt(random, 0, std::min(12, static_cast<int>(samples.size())));
        std::vector<std::int32_t> starts(static_cast<std::size_t>(uniformInt(random, 0, 6)));
        for (std::int32_t& s : starts) s = uniformInt(random, 0, static_cast<int>(samples.size()) - length);
        SCOPED_TRACE(caseName(seed, std::to_string(starts.size()) + " segments of " + std::to_string(length)));

        float expectedSlope = 0.0f, expectedIntercept = 0.0f;
        bool referenceRefused = false;
        try {
            referenceSegmentLinearFit(samples, starts, length, expectedSlope, expectedIntercept);
        } catch (const std::runtime_error&) {
            referenceRefused = true;
        }
        float slope = 0.0f, intercept = 0.0f;
        if (referenceRefused) {
            EXPECT_THROW(segmentLinearFit(samples.data(), samples.size(), starts, length, slope, intercept),
                         std::runtime_error);
        } else {
            segmentLinearFit(samples.data(), samples.size(), starts, length, slope, intercept);
            ASSERT_TRUE(sameBits(slope, expectedSlope));
            ASSERT_TRUE(sameBits(intercept, expectedIntercept));
        }
    }
}

// The one step of the gain advice that the library takes its own way: it
// truncates the largest sample once, four lanes at a time, where the plain
// description keeps a truncated running maximum. (The gain curves are the
// same formulas on both sides; gain_advice_test.cpp checks their values.)
TEST(ScanMaximum, MatchesTheRunningTruncatedMaximum) {
    for (int index = 0; index < cases(3000); ++index) {
        const std::uint32_t seed = caseSeed(11, index);
        std::mt19937 random(seed);
        // Mostly whole scans; short ones put the largest sample in the lanes' tail.
        const int size = chance(random, 0.8) ? kScanSampleCount : uniformInt(random, 0, 40);
        SampleVector scan = randomSamples(random, static_cast<std::size_t>(size));
        if (chance(random, 0.3)) std::fill(scan.begin(), scan.end(), static_cast<float>(uniform(random, 0.0, 4000.0)));
        if (!scan.empty() && chance(random, 0.2)) scan[0] = arithmeticNaN();
        SCOPED_TRACE(caseName(seed, std::to_string(scan.size()) + " samples"));

        const std::int32_t expected = referenceScanMaximum(scan);
        // The advice takes the same path: a new scan just where the maximum is at most the threshold.
        const std::int32_t threshold = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{expected} + uniformInt(random, -1, 1), kIntMin, kIntMax));
        for (const VectorPath path : paths()) {
            ASSERT_EQ(scanMaximum(scan, path), expected) << nameOf(path);
            if (scan.size() == static_cast<std::size_t>(kScanSampleCount)) {
                PreProcessResult advice{};
                ASSERT_EQ(fScanPreProcess(scan, 100, threshold, 3000, &advice, path), kDone);
                ASSERT_EQ(advice.scanAgain, expected <= threshold) << nameOf(path);
            }
        }
    }
}

// ---- The reference itself -----------------------------------------------------------

// The documented worked values, so that a slip in the transcription is not
// mistaken for agreement.
TEST(Reference, ReproducesTheWorkedValues) {
    EXPECT_TRUE(sameBits(referenceUpSampling({0, 10, 20}, 3, 5), {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 0, 0, 0, 0}));
    EXPECT_TRUE(sameBits(referenceUpSampling({100, 101}, 2, 5),
                         {100, 0x1.90ccccp+6f, 0x1.919998p+6f, 0x1.926664p+6f, 0x1.93333p+6f, 101, 0, 0, 0, 0}));
    EXPECT_TRUE(sameBits(referenceUpSampling({7, 8}, 1, 4), {0, 0, 0, 0}));
    EXPECT_TRUE(sameBits(referenceSubSampling({1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f}, 3),
                         {2, 5, 5}));
    EXPECT_TRUE(sameBits(referenceSubSampling({-1.5f, -2.5f, -3.5f, -4.5f, -5.5f, -6.5f, -7.5f, -8.5f, -9.5f}, 3),
                         {-2, -5, -5}));
    SampleVector scanRamp(1200);
    for (std::size_t i = 0; i < scanRamp.size(); ++i) scanRamp[i] = static_cast<float>(i);
    const SampleVector display = referenceSubSampling(referenceUpSampling(scanRamp, 1200, 5), 24);
    ASSERT_EQ(display.size(), 250u);
    EXPECT_TRUE(sameBits(SampleVector(display.begin(), display.begin() + 6), {1, 6, 11, 16, 21, 25}));
    EXPECT_TRUE(sameBits(SampleVector(display.end() - 5, display.end()), {1177, 1182, 1187, 1192, 1192}));

    EXPECT_TRUE(sameBits(referenceDifferentiate({0, 1, 4, 9, 16}, 3), {2, 2, 4, 6, 6}));
    EXPECT_TRUE(sameBits(referenceDifferentiate({0, 0, 10, 0, 0, 0, 0}, 5), {0, 0, 0, -1, -2, -2, -2}));
    EXPECT_TRUE(sameBits(referenceDifferentiate({1, 2, 3}, 5), {0, 0, 0}));
    EXPECT_TRUE(scantest::throwsMessage([] { referenceDifferentiate({1, 2}, -4); }, "windows_size <= 0"));
    EXPECT_TRUE(scantest::throwsMessage([] { referenceDifferentiate({1, 2}, 4); }, "windows_size is not odd"));
    EXPECT_TRUE(
        scantest::throwsMessage([] { referenceDifferentiate({1, 2}, 1); }, "sumXX - n * xMean * xMean == 0"));

    SampleVector hundreds(250, 100.0f);
    for (std::size_t i = 1; i <= 15; ++i) hundreds[10 * i] = 900.0f;
    EXPECT_TRUE(sameBits(referenceComputeBaseline(hundreds), (234.0f * 100.0f + 15.0f * 900.0f) / 249.0f));
    EXPECT_TRUE(sameBits(referencePeakArea({10, 12, 14, 12, 10}, 0, 4), 8.0f));
    EXPECT_TRUE(sameBits(referenceSmooth({1, 2, 3, 4, 5, 6, 7}, 3), {2, 2, 3, 4, 5, 6, 6}));
    EXPECT_TRUE(sameBits(referenceSmooth({1e8f, 1, -1e8f}, 3), {0, 0, 0}));
    float slope = 0, intercept = 0;
    referenceSegmentLinearFit({0, 1, 5, 3}, {0, 1}, 2, slope, intercept);
    EXPECT_TRUE(sameBits(slope, 2.5f));
    EXPECT_TRUE(sameBits(intercept, -0.75f));
    referenceLinearRegression({0, 1, 2, 10, 11, 12}, {1, 3, 5, 21, 23, 25}, slope, intercept);
    EXPECT_TRUE(sameBits(slope, 2.0f));
    EXPECT_TRUE(sameBits(intercept, 1.0f));
}

}  // namespace
}  // namespace scanalgo
