// Bitwise comparisons for the tests: results must be bit-identical, so NaN
// payloads and the sign of zero count, and a failure names the first index
// that differs with both bit patterns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

#include "scan_analysis.hpp"

namespace scantest {

// Copies the bytes with memcpy, because reading a float through a pointer to an integer type is
// undefined behaviour. On the result, +0 (0x00000000) and -0 (0x80000000) differ, and a NaN equals
// another NaN with the same payload; == on floats gives neither.
inline std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Inverse of bitsOf, for values such as a NaN with a chosen payload that a plain literal cannot
// spell.
inline float floatOf(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Nine significant digits are enough to tell two different floats apart in decimal. The hex
// settings come after the value, and setw(8) applies just to the next output, the bits: 1.0f gives
// "1 (0x3f800000)".
inline std::string describe(float value) {
    std::ostringstream out;
    out << std::setprecision(9) << value << " (0x" << std::hex << std::setw(8) << std::setfill('0') << bitsOf(value)
        << ")";
    return out.str();
}

inline testing::AssertionResult sameBits(float actual, float expected) {
    if (bitsOf(actual) == bitsOf(expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << describe(actual) << " but expected " << describe(expected);
}

// Sizes are compared first, so that expected[i] stays within its vector in the loop below. Two
// empty vectors are equal.
inline testing::AssertionResult sameBits(const scanalgo::SampleVector& actual, const scanalgo::SampleVector& expected) {
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << actual.size() << " values but expected " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (bitsOf(actual[i]) != bitsOf(expected[i])) {
            return testing::AssertionFailure() << "at index " << i << ": " << describe(actual[i]) << " but expected "
                                               << describe(expected[i]);
        }
    }
    return testing::AssertionSuccess();
}

// The flag and the positions are compared with ==, the area by its bits, so an area of -0 does not
// match +0. A mismatch prints both records whole instead of naming the field.
inline testing::AssertionResult samePeak(const scanalgo::PeakResult& actual, const scanalgo::PeakResult& expected) {
    if (actual.findPeak == expected.findPeak && bitsOf(actual.area) == bitsOf(expected.area) &&
        actual.peakPos == expected.peakPos && actual.peakStartPos == expected.peakStartPos &&
        actual.peakEndPos == expected.peakEndPos) {
        return testing::AssertionSuccess();
    }
    const auto show = [](const scanalgo::PeakResult& p) {
        std::ostringstream out;
        out << "{findPeak " << p.findPeak << ", area " << describe(p.area) << ", pos " << p.peakPos << ", start "
            << p.peakStartPos << ", end " << p.peakEndPos << "}";
        return out.str();
    };
    return testing::AssertionFailure() << show(actual) << " but expected " << show(expected);
}

// Every field of two analysis results, bit for bit.
inline testing::AssertionResult sameResult(const scanalgo::AlgoResult& actual, const scanalgo::AlgoResult& expected) {
    // All seven comparisons run while this table is built; the loop then returns the first failure
    // in the order listed, with the field's name in front of the inner message. A field added to
    // AlgoResult is not compared until it gets a row here.
    const struct {
        const char* name;
        testing::AssertionResult same;
    } fields[] = {
        {"input", sameBits(actual.input, expected.input)},
        {"displayData", sameBits(actual.displayData, expected.displayData)},
        {"pin040", samePeak(actual.pin040, expected.pin040)},
        {"pin080", samePeak(actual.pin080, expected.pin080)},
        {"pin120", samePeak(actual.pin120, expected.pin120)},
        {"pin160", samePeak(actual.pin160, expected.pin160)},
        {"pin200", samePeak(actual.pin200, expected.pin200)},
    };
    for (const auto& field : fields) {
        if (!field.same) return testing::AssertionFailure() << field.name << ": " << field.same.message();
    }
    return testing::AssertionSuccess();
}

// Works like sameResult: the four vectors go through the element-wise overload and baseline
// through the single-float one.
inline testing::AssertionResult sameContext(const scanalgo::AnalysisContext& actual,
                                            const scanalgo::AnalysisContext& expected) {
    const struct {
        const char* name;
        testing::AssertionResult same;
    } fields[] = {
        {"subsampled", sameBits(actual.subsampled, expected.subsampled)},
        {"curve", sameBits(actual.curve, expected.curve)},
        {"firstDerivative", sameBits(actual.firstDerivative, expected.firstDerivative)},
        {"secondDerivative", sameBits(actual.secondDerivative, expected.secondDerivative)},
        {"baseline", sameBits(actual.baseline, expected.baseline)},
    };
    for (const auto& field : fields) {
        if (!field.same) return testing::AssertionFailure() << field.name << ": " << field.same.message();
    }
    return testing::AssertionSuccess();
}

// Cleared means equal to a value-initialised record in every field, so a rejected search that
// leaves an old area or position behind does not pass.
inline bool isCleared(const scanalgo::PeakResult& peak) { return samePeak(peak, scanalgo::PeakResult{}); }

// Runs `call` and reports whether it threw std::runtime_error with exactly `message`.
template <typename Call>
testing::AssertionResult throwsMessage(Call call, const std::string& message) {
    // Classes derived from std::runtime_error are accepted too, and the text must match in full.
    // Control reaches the last return only if call() came back normally.
    try {
        call();
    } catch (const std::runtime_error& error) {
        if (message == error.what()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "threw \"" << error.what() << "\" instead of \"" << message << "\"";
    } catch (...) {
        return testing::AssertionFailure() << "threw something other than std::runtime_error";
    }
    return testing::AssertionFailure() << "did not throw \"" << message << "\"";
}

}  // namespace scantest
