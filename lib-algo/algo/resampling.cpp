// Resampling, written plainly: linear up-sampling and truncating block means.
// (The analysis makes its display curve in display_curve.cpp, with the same bits.)
#include <cstddef>
#include <limits>
#include <string>

#include <scanalgo/curve_operations.hpp>

#include "exactness.hpp"
#include "numeric_conversion.hpp"
#include "preconditions.hpp"

namespace scanalgo {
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
    // Segment i runs from sample i to sample i + 1: sample i, then each value
    // the previous one plus the step, so the roundings carry on.
    for (std::size_t i = 0; i + 1 < samples; ++i) {
        const float step = (input[i + 1] - input[i]) / static_cast<float>(factor);
        float value = input[i];
        upSamplingRaw[i * stride] = value;
        for (std::size_t j = 1; j < stride; ++j) {
            value = value + step;
            upSamplingRaw[i * stride + j] = value;
        }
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
    for (std::size_t block = 0; block + 1 < pointCount; ++block) {
        std::int32_t sum = 0;
        for (std::size_t k = block * blockSize; k < (block + 1) * blockSize; ++k) {
            sum = truncateToInt(static_cast<float>(sum) + input[k]);
        }
        subSampledRaw[block] = static_cast<float>(sum / factor);
    }
    subSampledRaw[pointCount - 1] = subSampledRaw[pointCount - 2];
    return subSampledRaw;
}

}  // namespace scanalgo
