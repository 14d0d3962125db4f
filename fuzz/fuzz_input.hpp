// How the fuzzers read arguments and scans from the input bytes, and the
// check that turns a broken invariant into a crash libFuzzer keeps. (The bit
// comparisons are tests/support/scan_test_support.hpp's.)
//
// Input layout: every value is read front to back, little-endian; once the
// bytes run out every further value reads as 0, so any input is a valid one.
// A block of samples starts with one encoding byte (see readSamples) and ends
// with up to 16 (uint16 index, uint8 special) pairs that overwrite samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <scanalgo/scan_analysis.hpp>

namespace scanfuzz {

using scanalgo::SampleVector;

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::scanfuzz::fail(__FILE__, __LINE__, #condition))

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        T value{};
        const std::size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    // Mostly small values (where windows, factors and positions are
    // interesting), sometimes any int: lets mutations reach both quickly.
    std::int32_t takeArgument() {
        const std::uint8_t kind = take<std::uint8_t>();
        switch (kind % 4) {
            case 0: return take<std::int32_t>();
            case 1: return take<std::int16_t>();
            default: return static_cast<std::int32_t>(take<std::uint8_t>()) - 8;
        }
    }

    std::size_t remaining() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Values float code gets wrong: NaNs of both signs, infinities, signed zeros,
// subnormals, the float range, the int32 conversion edges and the baseline
// limit's stall, next to ordinary counts.
inline constexpr float kSpecials[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    0.0f,
    -0.0f,
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min() / 2.0f,
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    2147483648.0f,
    -2147483648.0f,
    2147483520.0f,
    1073741824.0f,
    16777217.0f,
    0.5f,
    -0.5f,
    499.0f,
    500.0f,
    65535.0f,
    1.0e30f,
    -1.0e30f,
};

inline float special(std::uint8_t index) { return kSpecials[index % (sizeof kSpecials / sizeof kSpecials[0])]; }

// `count` samples in the encoding the first byte picks:
//   0 raw float bits (4 bytes each), 1 scanner counts (uint16 each),
//   2 a curve walked by int8 steps × 16 from a uint16 start, 3 one special
//   value everywhere (1 byte),
// then the special-value overrides.
inline SampleVector readSamples(Input& in, std::size_t count) {
    SampleVector samples(count, 0.0f);
    const std::uint8_t encoding = in.take<std::uint8_t>() % 4;
    if (encoding == 0) {
        for (float& sample : samples) sample = in.take<float>();
    } else if (encoding == 1) {
        for (float& sample : samples) sample = static_cast<float>(in.take<std::uint16_t>());
    } else if (encoding == 2) {
        float level = static_cast<float>(in.take<std::uint16_t>());
        for (float& sample : samples) {
            level += 16.0f * static_cast<float>(in.take<std::int8_t>());
            sample = level;
        }
    } else {
        const float value = special(in.take<std::uint8_t>());
        for (float& sample : samples) sample = value;
    }
    const std::uint8_t overrides = in.take<std::uint8_t>() % 17;
    for (std::uint8_t k = 0; k < overrides && count > 0; ++k) {
        const std::size_t index = in.take<std::uint16_t>() % count;
        samples[index] = special(in.take<std::uint8_t>());
    }
    return samples;
}

}  // namespace scanfuzz
