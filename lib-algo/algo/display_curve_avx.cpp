// The display curve on AVX: eight rows of the scan side by side, one per lane.
//
// A row is kDisplayBlock (24) scan samples; up-sampled by 5 it is exactly five
// display blocks, so every row is made and summed by the same steps. Lane l
// carries row firstRow + l through upSampling's steps (step = difference / 5,
// each value the previous plus the step) and subSampling's truncating sums.
//
// Within ±2^24 the up-sampled values stay within ±2^26 and every partial sum
// within ±2^31, and no NaN occurs. There a sum truncated toward zero in float
// (ROUNDPS) is the very integer that truncating to int gives: below 2^24 it is
// exact, above it the float is already whole. Converting that int back to
// float for the next addition is then exact as well, so the partial sums can
// stay floats: one addition and one rounding per step instead of three steps.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "display_curve.hpp"
#include "exactness.hpp"
#include "simd.hpp"

namespace scanalgo {

#if SCAN_AVX_DISPATCH
namespace {

constexpr std::size_t kBlock = static_cast<std::size_t>(kDisplayBlock);
constexpr std::size_t kUpFactor = static_cast<std::size_t>(kUpSamplingFactor);
constexpr std::size_t kRows = static_cast<std::size_t>(kScanSampleCount) / kBlock;
constexpr std::size_t kLanes = 8;

// 1/kDisplayBlock rounded up to a double: M · 2^-57 with M the smallest whole
// number for which it is not below 1/kDisplayBlock, a full 53-bit significand.
constexpr int kReciprocalExponent = 57;
constexpr std::uint64_t kReciprocalSignificand =
    ((std::uint64_t{1} << kReciprocalExponent) + kBlock - 1) / kBlock;
static_assert(kReciprocalSignificand >= (std::uint64_t{1} << 52) && kReciprocalSignificand < (std::uint64_t{1} << 53),
              "the reciprocal has a full double significand");
constexpr double kMeanReciprocal = static_cast<double>(kReciprocalSignificand) / 0x1p57;
static_assert(kMeanReciprocal == 0x1.5555555555556p-5, "1/24 rounded up: the constant checked on every whole sum");

// Columns c … c + 3 of the eight rows from `rows`: vector j holds column c + j,
// lane l row l. Two 4×4 transposes, one per 128-bit half.
SCAN_AVX void loadColumns(const float* rows, std::size_t c, __m256* columns) {
    __m256 r[4];
    for (std::size_t k = 0; k < 4; ++k) {
        r[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(rows + k * kBlock + c)),
                                    _mm_loadu_ps(rows + (k + 4) * kBlock + c), 1);
    }
    const __m256 low01 = _mm256_unpacklo_ps(r[0], r[1]);
    const __m256 low23 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 high01 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 high23 = _mm256_unpackhi_ps(r[2], r[3]);
    columns[0] = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(1, 0, 1, 0));
    columns[1] = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 2, 3, 2));
    columns[2] = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(1, 0, 1, 0));
    columns[3] = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(3, 2, 3, 2));
}

// float(sum / 24) for whole-number sums below 2^31, as int division truncates:
// the product with 1/24 rounded up is never below the quotient, and stays far
// closer to it than the 1/24 that separates a non-whole quotient from the next
// whole number, so truncating it gives the quotient's whole part. Adding +0
// turns the −0 of small negative sums into int division's 0. Checked for every
// whole float below 2^31.
SCAN_AVX __m256 wholeMean(__m256 sums) {
    const __m256d reciprocal = _mm256_set1_pd(kMeanReciprocal);
    const auto truncatedQuotient = [reciprocal](__m128 half) SCAN_AVX {
        return _mm256_cvtpd_ps(_mm256_round_pd(_mm256_mul_pd(_mm256_cvtps_pd(half), reciprocal),
                                               _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    };
    const __m256 quotients = _mm256_insertf128_ps(_mm256_castps128_ps256(truncatedQuotient(_mm256_castps256_ps128(sums))),
                                                  truncatedQuotient(_mm256_extractf128_ps(sums, 1)), 1);
    return _mm256_add_ps(quotients, _mm256_setzero_ps());
}

// Rows firstRow … firstRow + 7 by columns: vector c holds sample c of each
// row, vector 24 the sample after each row, where its last segment ends. The
// last row of the scan has none: its final segment falls in the block that is
// never summed, so any value does.
SCAN_AVX void loadRows(const float* raw, std::size_t firstRow, __m256* samples) {
    const float* rows = raw + firstRow * kBlock;
    for (std::size_t c = 0; c < kBlock; c += 4) loadColumns(rows, c, samples + c);
    // Lane by lane into the register (eight scalar stores read back as one
    // vector would wait for all of them).
    const float last = firstRow + kLanes < kRows ? rows[kLanes * kBlock] : 0.0f;
    samples[kBlock] = _mm256_setr_ps(rows[kBlock], rows[2 * kBlock], rows[3 * kBlock], rows[4 * kBlock],
                                     rows[5 * kBlock], rows[6 * kBlock], rows[7 * kBlock], last);
}

// Up-sampled values 5c … 5c + 4 of each row: sample c, then each value the
// previous one plus the step, as upSampling makes them.
SCAN_AVX void upSampleColumn(const __m256* samples, std::size_t c, __m256* upSampled) {
    const __m256 step = _mm256_div_ps(_mm256_sub_ps(samples[c + 1], samples[c]),
                                      _mm256_set1_ps(static_cast<float>(kUpFactor)));
    __m256 value = samples[c];
    upSampled[kUpFactor * c] = value;
    for (std::size_t j = 1; j < kUpFactor; ++j) {
        value = _mm256_add_ps(value, step);
        upSampled[kUpFactor * c + j] = value;
    }
}

// Display points (firstRow + l) · 5 + q from the sums of block q of each row
// l. An 8×8 transpose (three of its vectors unused) turns the means into one
// vector per row, row l's five means first; each row's store also writes three
// points of the next row, which that row's own store (or the next set's)
// writes again. The scan's last row stores only its five: its last point, the
// curve's, is replaced by the one before once all sets are done.
SCAN_AVX void storeMeans(const __m256* sums, std::size_t firstRow, float* display) {
    __m256 m[kLanes];
    for (std::size_t q = 0; q < kUpFactor; ++q) m[q] = wholeMean(sums[q]);
    for (std::size_t q = kUpFactor; q < kLanes; ++q) m[q] = _mm256_setzero_ps();
    __m256 pairs[kLanes];
    for (std::size_t q = 0; q < kLanes; q += 2) {
        pairs[q] = _mm256_unpacklo_ps(m[q], m[q + 1]);
        pairs[q + 1] = _mm256_unpackhi_ps(m[q], m[q + 1]);
    }
    __m256 quads[kLanes];
    for (std::size_t half = 0; half < kLanes; half += 4) {
        quads[half] = _mm256_shuffle_ps(pairs[half], pairs[half + 2], _MM_SHUFFLE(1, 0, 1, 0));
        quads[half + 1] = _mm256_shuffle_ps(pairs[half], pairs[half + 2], _MM_SHUFFLE(3, 2, 3, 2));
        quads[half + 2] = _mm256_shuffle_ps(pairs[half + 1], pairs[half + 3], _MM_SHUFFLE(1, 0, 1, 0));
        quads[half + 3] = _mm256_shuffle_ps(pairs[half + 1], pairs[half + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    // Rows 0 … 3 sit in the low halves of the quads, rows 4 … 7 in the high ones.
    __m256 rows[kLanes];
    for (std::size_t l = 0; l < 4; ++l) {
        rows[l] = _mm256_permute2f128_ps(quads[l], quads[l + 4], 0x20);
        rows[l + 4] = _mm256_permute2f128_ps(quads[l], quads[l + 4], 0x31);
    }
    float* points = display + firstRow * kUpFactor;
    for (std::size_t l = 0; l < kLanes; ++l) {
        if (firstRow + l + 1 < kRows) {
            _mm256_storeu_ps(points + kUpFactor * l, rows[l]);
        } else {
            _mm256_maskstore_ps(points + kUpFactor * l, _mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0), rows[l]);
        }
    }
}

// The first row of each set of eight: 0, 8, …, 40, then 42, overlapping the
// set before, whose rows get the same points twice.
constexpr std::size_t kSets = (kRows + kLanes - 1) / kLanes;

constexpr std::size_t firstRowOfSet(std::size_t set) { return std::min(set * kLanes, kRows - kLanes); }

// Whether every sample lies within ±kPlainSampleBound (NaN does not).
SCAN_AVX bool withinPlainBound(const float* raw) {
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 bound = _mm256_set1_ps(kPlainSampleBound);
    constexpr std::size_t kChains = 4;  // independent AND chains over strides of 32 samples
    __m256 within[kChains];
    for (__m256& lanes : within) lanes = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    std::size_t i = 0;
    for (; i + kChains * kLanes <= static_cast<std::size_t>(kScanSampleCount); i += kChains * kLanes) {
        for (std::size_t v = 0; v < kChains; ++v) {
            const __m256 magnitude = _mm256_and_ps(_mm256_loadu_ps(raw + i + kLanes * v), magnitudeMask);
            within[v] = _mm256_and_ps(within[v], _mm256_cmp_ps(magnitude, bound, _CMP_LE_OQ));
        }
    }
    for (std::size_t v = 0; i < static_cast<std::size_t>(kScanSampleCount); i += kLanes, ++v) {
        const __m256 magnitude = _mm256_and_ps(_mm256_loadu_ps(raw + i), magnitudeMask);
        within[v] = _mm256_and_ps(within[v], _mm256_cmp_ps(magnitude, bound, _CMP_LE_OQ));
    }
    static_assert(static_cast<std::size_t>(kScanSampleCount) % kLanes == 0, "whole vectors of samples");
    const __m256 all = _mm256_and_ps(_mm256_and_ps(within[0], within[1]), _mm256_and_ps(within[2], within[3]));
    return _mm256_movemask_ps(all) == 0xff;
}

// The display points of a scan within the plain bound.
SCAN_AVX void plainDisplayPoints(const float* raw, float* display) {
    // A set's sums are long chains of dependent steps; the next set is
    // up-sampled in between, one column per step, to keep the units busy.
    __m256 samples[kBlock + 1];
    __m256 upSampled[2][kBlock * kUpFactor];
    loadRows(raw, firstRowOfSet(0), samples);
    for (std::size_t c = 0; c < kBlock; ++c) upSampleColumn(samples, c, upSampled[0]);
    for (std::size_t set = 0; set < kSets; ++set) {
        const __m256* values = upSampled[set % 2];
        __m256* nextValues = upSampled[(set + 1) % 2];
        const bool more = set + 1 < kSets;
        if (more) loadRows(raw, firstRowOfSet(set + 1), samples);
        __m256 sums[kUpFactor];
        for (__m256& sum : sums) sum = _mm256_setzero_ps();
        for (std::size_t k = 0; k < kBlock; ++k) {
            for (std::size_t q = 0; q < kUpFactor; ++q) {
                sums[q] = _mm256_round_ps(_mm256_add_ps(sums[q], values[q * kBlock + k]),
                                          _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            }
            if (more) upSampleColumn(samples, k, nextValues);
        }
        storeMeans(sums, firstRowOfSet(set), display);
    }
}

}  // namespace

bool plainDisplayPointsWithAvx(const float* raw, float* display) {
    checkAvailable(VectorPath::Avx, "plainDisplayPointsWithAvx");
    if (!withinPlainBound(raw)) return false;
    plainDisplayPoints(raw, display);
    return true;
}

namespace {

SCAN_AVX void eightWholeMeans(const float* sums, float* means) {
    _mm256_storeu_ps(means, wholeMean(_mm256_loadu_ps(sums)));
}

}  // namespace

void wholeMeansWithAvx(const float* sums, float* means) {
    checkAvailable(VectorPath::Avx, "wholeMeansWithAvx");
    eightWholeMeans(sums, means);
}
#else
bool plainDisplayPointsWithAvx(const float*, float*) {
    refuseUnavailablePath(VectorPath::Avx, "plainDisplayPointsWithAvx");
}

void wholeMeansWithAvx(const float*, float*) { refuseUnavailablePath(VectorPath::Avx, "wholeMeansWithAvx"); }
#endif

}  // namespace scanalgo
