// The display curve: the driver, and its SSE2 and scalar steps.
//
// The scan is taken in rows of kDisplayBlock (24) samples: up-sampled by 5, a
// row is exactly five display blocks, so every row is made and summed by the
// same steps. Each block's values are made by the very additions upSampling
// makes, and summed with subSampling's truncating steps, in index order.
#include "display_curve.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include <scanalgo/curve_operations.hpp>

#include "exactness.hpp"
#include "numeric_conversion.hpp"
#include "preconditions.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

constexpr std::size_t kUpFactor = static_cast<std::size_t>(kUpSamplingFactor);
constexpr std::size_t kBlock = static_cast<std::size_t>(kDisplayBlock);
constexpr std::size_t kScanRows = static_cast<std::size_t>(kScanSampleCount) / kBlock;
// The last display point repeats the one before; only points 0 … 248 are means.
constexpr std::size_t kMeanCount = static_cast<std::size_t>(kDisplayPointCount) - 1;

// Scans within ±kPlainSampleBound up-sample to values within ±4·2^24 (the
// steps between neighbours round by far less than that), so a block's partial
// sums stay below 2^31 in magnitude and none is NaN.
static_assert(4.0 * static_cast<double>(kPlainSampleBound) * kDisplayBlock < 2147483648.0,
              "a block's partial sums within the plain bound stay in the int range");

// ---- Scalar ---------------------------------------------------------------------

// Every partial sum of a block is truncated to a whole number, so a block's sum
// is one long chain of dependent steps; kChains blocks' chains are kept in
// flight at once, each still adding its own samples in index order.
constexpr std::size_t kChains = 4;

void chainedBlockSums(const float* first, std::int32_t* sums) {
    std::int32_t partial[kChains] = {};
    for (std::size_t k = 0; k < kBlock; ++k) {
        for (std::size_t b = 0; b < kChains; ++b) {
            partial[b] = truncateToInt(static_cast<float>(partial[b]) + first[b * kBlock + k]);
        }
    }
    std::copy(std::begin(partial), std::end(partial), sums);
}

void scalarDisplayPoints(const SampleVector& raw, float* display) {
    const SampleVector upSampled = upSampling(raw, kScanSampleCount, kUpSamplingFactor);
    // The last group overlaps the one before: a block summed twice gets the same mean twice.
    for (std::size_t next = 0; next < kMeanCount; next += kChains) {
        const std::size_t group = std::min(next, kMeanCount - kChains);
        std::int32_t sums[kChains];
        chainedBlockSums(upSampled.data() + group * kBlock, sums);
        for (std::size_t b = 0; b < kChains; ++b) display[group + b] = static_cast<float>(sums[b] / kDisplayBlock);
    }
}

// ---- SSE2 -----------------------------------------------------------------------

#if SCAN_SSE2
// subSampling's step on SSE2, one block per lane: int to float, the single-
// precision addition, then truncation. cvtdq2ps rounds like the scalar
// conversion. cvttps2dq answers 0x80000000 for NaN and for everything out of
// range, which is already truncateToInt's value below the range; the high side
// is flipped to 0x7fffffff and NaN (the sum is NaN just when the sample is)
// cleared to 0.
__m128i truncatedStep(__m128i partial, __m128 samples) {
    const __m128 sum = _mm_add_ps(_mm_cvtepi32_ps(partial), samples);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(sum, _mm_set1_ps(2147483648.0f)));  // false for NaN
    const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(samples, samples));
    return _mm_andnot_si128(nan, _mm_xor_si128(_mm_cvttps_epi32(sum), high));
}

// truncatedStep where no sum can leave the int range and no sample is NaN.
__m128i plainTruncatedStep(__m128i partial, __m128 samples) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_cvtepi32_ps(partial), samples));
}

// Four rows go side by side, one per lane.
constexpr std::size_t kRowUpSamples = kBlock * kUpFactor;
constexpr std::size_t kLaneSets = 2;  // four rows each; their blocks' chains are in flight together
constexpr std::size_t kGroupRows = 4 * kLaneSets;

// The up-sampled values of rows firstRow … firstRow + 3, value u of each row in
// lane vector u. The last row's final segment reads no next sample; only the
// block that is never summed holds it.
void upSampleFourRows(const float* raw, std::size_t firstRow, __m128* upSampled) {
    __m128 samples[kBlock + 1];
    const float* row = raw + firstRow * kBlock;
    for (std::size_t c = 0; c < kBlock; c += 4) {
        __m128 a = _mm_loadu_ps(row + c);
        __m128 b = _mm_loadu_ps(row + kBlock + c);
        __m128 d = _mm_loadu_ps(row + 2 * kBlock + c);
        __m128 e = _mm_loadu_ps(row + 3 * kBlock + c);
        _MM_TRANSPOSE4_PS(a, b, d, e);
        samples[c] = a;
        samples[c + 1] = b;
        samples[c + 2] = d;
        samples[c + 3] = e;
    }
    const bool lastRows = firstRow + 4 == kScanRows;
    samples[kBlock] = _mm_setr_ps(row[kBlock], row[2 * kBlock], row[3 * kBlock], lastRows ? 0.0f : row[4 * kBlock]);
    const __m128 factor = _mm_set1_ps(static_cast<float>(kUpFactor));
    for (std::size_t c = 0; c < kBlock; ++c) {
        const __m128 step = _mm_div_ps(_mm_sub_ps(samples[c + 1], samples[c]), factor);
        __m128 value = samples[c];
        upSampled[kUpFactor * c] = value;
        for (std::size_t j = 1; j < kUpFactor; ++j) {
            value = _mm_add_ps(value, step);
            upSampled[kUpFactor * c + j] = value;
        }
    }
}

bool withinPlainBound(const SampleVector& raw) {
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 bound = _mm_set1_ps(kPlainSampleBound);
    constexpr std::size_t kBoundChains = 4;  // independent AND chains; 1200 samples are 75 strides of 16
    static_assert(static_cast<std::size_t>(kScanSampleCount) % (4 * kBoundChains) == 0, "whole strides");
    __m128 within[kBoundChains];
    for (__m128& lanes : within) lanes = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (std::size_t i = 0; i < raw.size(); i += 4 * kBoundChains) {
        for (std::size_t v = 0; v < kBoundChains; ++v) {
            const __m128 magnitude = _mm_and_ps(_mm_loadu_ps(raw.data() + i + 4 * v), magnitudeMask);
            within[v] = _mm_and_ps(within[v], _mm_cmple_ps(magnitude, bound));  // false for NaN
        }
    }
    const __m128 all = _mm_and_ps(_mm_and_ps(within[0], within[1]), _mm_and_ps(within[2], within[3]));
    return _mm_movemask_ps(all) == 0xf;
}

// The display points of the blocks of kGroupRows rows from firstRow.
template <__m128i (*Step)(__m128i, __m128)>
void displayGroup(const float* raw, std::size_t firstRow, float* display) {
    __m128 upSampled[kLaneSets][kRowUpSamples];
    for (std::size_t s = 0; s < kLaneSets; ++s) upSampleFourRows(raw, firstRow + 4 * s, upSampled[s]);
    __m128i partial[kLaneSets][kUpFactor];
    for (auto& set : partial) {
        for (__m128i& lanes : set) lanes = _mm_setzero_si128();
    }
    for (std::size_t k = 0; k < kBlock; ++k) {
        for (std::size_t s = 0; s < kLaneSets; ++s) {
            for (std::size_t r = 0; r < kUpFactor; ++r) {
                partial[s][r] = Step(partial[s][r], upSampled[s][r * kBlock + k]);
            }
        }
    }
    for (std::size_t s = 0; s < kLaneSets; ++s) {
        for (std::size_t r = 0; r < kUpFactor; ++r) {
            std::int32_t sums[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), partial[s][r]);
            for (std::size_t l = 0; l < 4; ++l) {
                const std::size_t block = (firstRow + 4 * s + l) * kUpFactor + r;
                if (block < kMeanCount) display[block] = static_cast<float>(sums[l] / kDisplayBlock);
            }
        }
    }
}

// AVX takes the scans within the plain bound; SSE2 everything else.
void vectorDisplayPoints(const SampleVector& raw, float* display, VectorPath path) {
    if (path == VectorPath::Avx && plainDisplayPointsWithAvx(raw.data(), display)) return;
    const bool plain = withinPlainBound(raw);
    const auto group = plain ? displayGroup<plainTruncatedStep> : displayGroup<truncatedStep>;
    // The last group overlaps the one before: its rows get the same points twice.
    for (std::size_t next = 0; next < kScanRows; next += kGroupRows) {
        group(raw.data(), std::min(next, kScanRows - kGroupRows), display);
    }
}
#endif

}  // namespace

void displayCurve(const SampleVector& raw, SampleVector& display, VectorPath path) {
    checkAvailable(path, "displayCurve");
    checkCondition(raw.size() == static_cast<std::size_t>(kScanSampleCount), "displayCurve: the scan needs 1200 samples");
    checkCondition(&raw != &display, "displayCurve: the display curve cannot replace its scan");
    // Every point is written below.
    display.resize(static_cast<std::size_t>(kDisplayPointCount));
#if SCAN_SSE2
    if (takesSse2(path)) {
        vectorDisplayPoints(raw, display.data(), path);
    } else {
        scalarDisplayPoints(raw, display.data());
    }
#else
    scalarDisplayPoints(raw, display.data());
#endif
    display[kMeanCount] = display[kMeanCount - 1];
}

}  // namespace scanalgo
