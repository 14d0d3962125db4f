// Resampling: linear up-sampling and truncating block means.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>


#include "display_curve.hpp"
#include "numeric_conversion.hpp"
#include "scan_analysis.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

constexpr std::size_t kAnalysisUpFactor = 5;
constexpr std::size_t kDisplayBlock = 24;  // up-sampled values per display point

// Segment i runs from sample i to sample i + 1: sample i, then each value the
// previous one plus the step, so the roundings carry on.
void fillSegment(float start, float step, std::size_t stride, float* segment) {
    segment[0] = start;
    float value = start;
    for (std::size_t j = 1; j < stride; ++j) {
        value = value + step;
        segment[j] = value;
    }
}

#if SCAN_SSE2
// Four segments of 5 at once: vector j holds value j of each segment, each
// lane stepping as fillSegment does. Values 0–3 are transposed into one store
// per segment; value 4 is stored on its own.
void fillFourSegmentsOf5(const float* start, const float* step, float* out) {
    const __m128 steps = _mm_loadu_ps(step);
    __m128 v0 = _mm_loadu_ps(start);
    __m128 v1 = _mm_add_ps(v0, steps);
    __m128 v2 = _mm_add_ps(v1, steps);
    __m128 v3 = _mm_add_ps(v2, steps);
    const __m128 v4 = _mm_add_ps(v3, steps);
    _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
    _mm_storeu_ps(out, v0);
    _mm_storeu_ps(out + 5, v1);
    _mm_storeu_ps(out + 10, v2);
    _mm_storeu_ps(out + 15, v3);
    float last[4];
    _mm_storeu_ps(last, v4);
    for (std::size_t l = 0; l < 4; ++l) out[5 * l + 4] = last[l];
}
#endif

// The segments of the up-sampled curve, a chunk at a time: first all their
// steps (independent divisions), then their values. FixedStride is the stride
// when known at compile time, else 0.
template <std::size_t FixedStride>
void fillSegments(const float* input, std::size_t samples, std::size_t runtimeStride, float* out) {
    const std::size_t stride = FixedStride != 0 ? FixedStride : runtimeStride;
    const float factor = static_cast<float>(stride);
    constexpr std::size_t kChunk = 64;
    float steps[kChunk];
    for (std::size_t first = 0; first + 1 < samples; first += kChunk) {
        const std::size_t segments = std::min(kChunk, samples - 1 - first);
        const float* from = input + first;
        float* chunk = out + first * stride;
        for (std::size_t i = 0; i < segments; ++i) steps[i] = (from[i + 1] - from[i]) / factor;
        std::size_t i = 0;
#if SCAN_SSE2
        // Vector additions may take their operands either way round, which
        // picks a different NaN when two meet; NaNs made by the arithmetic are
        // all alike, so a chunk that reads a NaN (or, as the test goes, an
        // infinity) stays on fillSegment.
        if constexpr (FixedStride == 5) {
            if (allFinite(from, segments + 1)) {
                for (; i + 4 <= segments; i += 4) fillFourSegmentsOf5(from + i, steps + i, chunk + i * 5);
            }
        }
#endif
        for (; i < segments; ++i) fillSegment(from[i], steps[i], stride, chunk + i * stride);
    }
}

// Every partial sum of a block is truncated to a whole number, so a block's sum
// is one long chain of dependent steps. Several blocks' chains are kept in
// flight at once; each still adds its own samples in index order.

// The sums of `Blocks` consecutive blocks of blockSize samples from `first`.
template <std::size_t Blocks>
void truncatedSums(const float* first, std::size_t blockSize, std::int32_t* sums) {
    std::int32_t partial[Blocks] = {};
    for (std::size_t k = 0; k < blockSize; ++k) {
        for (std::size_t b = 0; b < Blocks; ++b) {
            partial[b] = truncateToInt(static_cast<float>(partial[b]) + first[b * blockSize + k]);
        }
    }
    for (std::size_t b = 0; b < Blocks; ++b) sums[b] = partial[b];
}

#if SCAN_SSE2
// The same steps on SSE2, one block per lane: int to float, the single-precision
// addition, then truncation. cvtdq2ps rounds like the scalar conversion.
// cvttps2dq answers 0x80000000 for NaN and for everything out of range, which
// is already truncateToInt's value below the range; the high side is flipped to
// 0x7fffffff and NaN (the sum is NaN just when the sample is) cleared to 0.
constexpr std::size_t kVectors = 4;
constexpr std::size_t kGroupBlocks = 4 * kVectors;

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

// The sums of kGroupBlocks consecutive blocks, kVectors chains in flight.
void groupSums(const float* first, std::size_t blockSize, std::int32_t* sums) {
    __m128i partial[kVectors];
    for (__m128i& lanes : partial) lanes = _mm_setzero_si128();
    for (std::size_t k = 0; k < blockSize; ++k) {
        for (std::size_t v = 0; v < kVectors; ++v) {
            // Sample k of the vector's four blocks.
            const float* lane = first + 4 * v * blockSize + k;
            partial[v] = truncatedStep(
                partial[v], _mm_setr_ps(lane[0], lane[blockSize], lane[2 * blockSize], lane[3 * blockSize]));
        }
    }
    for (std::size_t v = 0; v < kVectors; ++v) _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * v), partial[v]);
}

// The display curve in rows of kDisplayBlock scan samples: a row up-samples to
// kAnalysisUpFactor whole display blocks, the same in every row. Four rows go
// side by side, one per lane, so each block's values are made by the very
// steps upSampling takes and summed as groupSums sums them, all lanes alike.
constexpr std::size_t kScanRows = static_cast<std::size_t>(kScanSampleCount) / kDisplayBlock;
constexpr std::size_t kRowUpSamples = kDisplayBlock * kAnalysisUpFactor;
constexpr std::size_t kLaneSets = 2;  // four rows each; their blocks' chains are in flight together
constexpr std::size_t kGroupRows = 4 * kLaneSets;

// The up-sampled values of rows firstRow … firstRow + 3, value u of each row in
// lane vector u. The last row's final segment reads no next sample; only the
// block that is never summed holds it.
void upSampleFourRows(const float* raw, std::size_t firstRow, __m128* upSampled) {
    __m128 samples[kDisplayBlock + 1];
    const float* row = raw + firstRow * kDisplayBlock;
    for (std::size_t c = 0; c < kDisplayBlock; c += 4) {
        __m128 a = _mm_loadu_ps(row + c);
        __m128 b = _mm_loadu_ps(row + kDisplayBlock + c);
        __m128 d = _mm_loadu_ps(row + 2 * kDisplayBlock + c);
        __m128 e = _mm_loadu_ps(row + 3 * kDisplayBlock + c);
        _MM_TRANSPOSE4_PS(a, b, d, e);
        samples[c] = a;
        samples[c + 1] = b;
        samples[c + 2] = d;
        samples[c + 3] = e;
    }
    const bool lastRows = firstRow + 4 == kScanRows;
    samples[kDisplayBlock] = _mm_setr_ps(row[kDisplayBlock], row[2 * kDisplayBlock], row[3 * kDisplayBlock],
                                         lastRows ? 0.0f : row[4 * kDisplayBlock]);
    const __m128 factor = _mm_set1_ps(static_cast<float>(kAnalysisUpFactor));
    for (std::size_t c = 0; c < kDisplayBlock; ++c) {
        const __m128 step = _mm_div_ps(_mm_sub_ps(samples[c + 1], samples[c]), factor);
        __m128 value = samples[c];
        upSampled[kAnalysisUpFactor * c] = value;
        for (std::size_t j = 1; j < kAnalysisUpFactor; ++j) {
            value = _mm_add_ps(value, step);
            upSampled[kAnalysisUpFactor * c + j] = value;
        }
    }
}

// Scans whose samples all lie within ±2^24 up-sample to values within ±2^26,
// so a block's 24 partial sums stay below 2^31 and none is NaN: the plain
// truncating step then gives truncatedStep's bits.
constexpr float kPlainSampleBound = 16777216.0f;

bool withinPlainBound(const SampleVector& raw) {
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 bound = _mm_set1_ps(kPlainSampleBound);
    constexpr std::size_t kChains = 4;  // independent AND chains; 1200 samples are 75 strides of 16
    static_assert(static_cast<std::size_t>(kScanSampleCount) % (4 * kChains) == 0, "whole strides");
    __m128 within[kChains];
    for (__m128& lanes : within) lanes = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (std::size_t i = 0; i < raw.size(); i += 4 * kChains) {
        for (std::size_t v = 0; v < kChains; ++v) {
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
    __m128i partial[kLaneSets][kAnalysisUpFactor];
    for (auto& set : partial) {
        for (__m128i& lanes : set) lanes = _mm_setzero_si128();
    }
    for (std::size_t k = 0; k < kDisplayBlock; ++k) {
        for (std::size_t s = 0; s < kLaneSets; ++s) {
            for (std::size_t r = 0; r < kAnalysisUpFactor; ++r) {
                partial[s][r] = Step(partial[s][r], upSampled[s][r * kDisplayBlock + k]);
            }
        }
    }
    const std::size_t lastMean = static_cast<std::size_t>(kDisplayPointCount) - 2;
    for (std::size_t s = 0; s < kLaneSets; ++s) {
        for (std::size_t r = 0; r < kAnalysisUpFactor; ++r) {
            std::int32_t sums[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), partial[s][r]);
            for (std::size_t l = 0; l < 4; ++l) {
                const std::size_t block = (firstRow + 4 * s + l) * kAnalysisUpFactor + r;
                if (block <= lastMean) display[block] = static_cast<float>(sums[l] / std::int32_t{kDisplayBlock});
            }
        }
    }
}
#else
constexpr std::size_t kGroupBlocks = 4;

void groupSums(const float* first, std::size_t blockSize, std::int32_t* sums) {
    truncatedSums<kGroupBlocks>(first, blockSize, sums);
}
#endif

}  // namespace

SampleVector upSampling(const SampleVector& input, std::int32_t count, std::int32_t factor) {
    checkCondition(factor >= 1, [&] { return "upSampling: factor must be at least 1, got " + std::to_string(factor); });
    checkCondition(count >= 0 && static_cast<std::size_t>(count) <= input.size(), [&] {
        return "upSampling: count " + std::to_string(count) + " outside 0.." + std::to_string(input.size());
    });
    checkCondition(count <= std::numeric_limits<std::int32_t>::max() / factor,
                   "upSampling: count x factor exceeds the int range");

    const std::size_t samples = static_cast<std::size_t>(count);
    const std::size_t stride = static_cast<std::size_t>(factor);
    SampleVector upSamplingRaw(samples * stride);  // all 0
    // The analysis up-samples by 5: with the stride known, each segment unrolls.
    if (stride == kAnalysisUpFactor) {
        fillSegments<kAnalysisUpFactor>(input.data(), samples, stride, upSamplingRaw.data());
    } else {
        fillSegments<0>(input.data(), samples, stride, upSamplingRaw.data());
    }
    // The last segment ends on the last sample; the factor − 1 after it stay 0.
    if (samples >= 2) upSamplingRaw[(samples - 1) * stride] = input[samples - 1];
    return upSamplingRaw;
}

SampleVector subSampling(const SampleVector& input, std::int32_t factor) {
    checkCondition(factor >= 1, [&] { return "subSampling: factor must be at least 1, got " + std::to_string(factor); });
    checkCondition(input.size() / 2 >= static_cast<std::size_t>(factor), [&] {
        return "subSampling: input of " + std::to_string(input.size()) + " values is shorter than twice the factor " +
               std::to_string(factor);
    });

    const std::size_t blockSize = static_cast<std::size_t>(factor);
    const std::size_t pointCount = input.size() / blockSize;
    SampleVector subSampledRaw(pointCount);
    // A block's mean is written when the next block starts, so the last full
    // block is never written; the final point repeats the one before it.
    const std::size_t meanCount = pointCount - 1;
    std::int32_t sums[kGroupBlocks];
    if (meanCount < kGroupBlocks) {
        for (std::size_t block = 0; block < meanCount; ++block) {
            truncatedSums<1>(input.data() + block * blockSize, blockSize, sums);
            subSampledRaw[block] = static_cast<float>(sums[0] / factor);
        }
    } else {
        // The last group overlaps the one before instead of leaving a tail:
        // a block summed twice gets the same mean twice.
        for (std::size_t next = 0; next < meanCount; next += kGroupBlocks) {
            const std::size_t group = std::min(next, meanCount - kGroupBlocks);
            groupSums(input.data() + group * blockSize, blockSize, sums);
            for (std::size_t b = 0; b < kGroupBlocks; ++b) {
                subSampledRaw[group + b] = static_cast<float>(sums[b] / factor);
            }
        }
    }
    subSampledRaw[pointCount - 1] = subSampledRaw[pointCount - 2];
    return subSampledRaw;
}

void displayCurve(const SampleVector& raw, SampleVector& display) {
    checkCondition(raw.size() == static_cast<std::size_t>(kScanSampleCount), "displayCurve: the scan needs 1200 samples");
    checkCondition(&raw != &display, "displayCurve: the display curve cannot replace its scan");
#if SCAN_SSE2
    // Every point is written below.
    display.resize(static_cast<std::size_t>(kDisplayPointCount));
    const bool plain = withinPlainBound(raw);
    if (!(plain && plainDisplayPointsWithAvx(raw.data(), display.data()))) {
        const auto group = plain ? displayGroup<plainTruncatedStep> : displayGroup<truncatedStep>;
        // The last group overlaps the one before: its rows get the same points twice.
        for (std::size_t next = 0; next < kScanRows; next += kGroupRows) {
            group(raw.data(), std::min(next, kScanRows - kGroupRows), display.data());
        }
    }
    display[display.size() - 1] = display[display.size() - 2];
#else
    display = subSampling(upSampling(raw, kScanSampleCount, static_cast<std::int32_t>(kAnalysisUpFactor)),
                          static_cast<std::int32_t>(kDisplayBlock));
#endif
}

}  // namespace scanalgo
