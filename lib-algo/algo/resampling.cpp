// Resampling: linear up-sampling and truncating block means.
#include <limits>
#include <string>

#include "numeric_conversion.hpp"
#include "scan_analysis.hpp"

namespace scanalgo {

SampleVector upSampling(const SampleVector& input, std::int32_t count, std::int32_t factor) {
    checkCondition(factor >= 1, "upSampling: factor must be at least 1, got " + std::to_string(factor));
    checkCondition(count >= 0 && static_cast<std::size_t>(count) <= input.size(),
                   "upSampling: count " + std::to_string(count) + " outside 0.." + std::to_string(input.size()));
    checkCondition(count <= std::numeric_limits<std::int32_t>::max() / factor,
                   "upSampling: count x factor exceeds the int range");

    SampleVector upSamplingRaw(static_cast<std::size_t>(count * factor), 0.0f);
    const auto fillSegment = [&](std::size_t i) {
        const std::size_t base = static_cast<std::size_t>(factor) * i;
        upSamplingRaw[base] = input[i];
        upSamplingRaw[base + static_cast<std::size_t>(factor)] = input[i + 1];
        const float step = (input[i + 1] - input[i]) / static_cast<float>(factor);
        // Each value is the previous one plus the step, so the roundings carry on.
        float value = input[i];
        for (std::size_t j = 1; j < static_cast<std::size_t>(factor); ++j) {
            value = value + step;
            upSamplingRaw[base + j] = value;
        }
    };
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(count); ++i) fillSegment(i);
    return upSamplingRaw;
}

SampleVector subSampling(const SampleVector& input, std::int32_t factor) {
    checkCondition(factor >= 1, "subSampling: factor must be at least 1, got " + std::to_string(factor));
    checkCondition(input.size() / 2 >= static_cast<std::size_t>(factor),
                   "subSampling: input of " + std::to_string(input.size()) +
                       " values is shorter than twice the factor " + std::to_string(factor));

    const std::size_t blockSize = static_cast<std::size_t>(factor);
    const std::size_t pointCount = input.size() / blockSize;
    SampleVector subSampledRaw(pointCount, 0.0f);
    // A block's mean is written when the next block starts, so the last full
    // block is never written; the final point repeats the one before it.
    for (std::size_t block = 0; block + 1 < pointCount; ++block) {
        std::int32_t sum = 0;  // every partial sum is truncated to a whole number
        for (std::size_t k = block * blockSize; k < (block + 1) * blockSize; ++k) {
            sum = truncateToInt(static_cast<float>(sum) + input[k]);
        }
        subSampledRaw[block] = static_cast<float>(sum / factor);
    }
    subSampledRaw[pointCount - 1] = subSampledRaw[pointCount - 2];
    return subSampledRaw;
}

}  // namespace scanalgo
