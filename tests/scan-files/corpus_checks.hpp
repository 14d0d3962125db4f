// What the reader's tests share over the case corpus: outcomes built from what was read, the
// corpus' case names, and the comparison with what a case expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "format_cases.hpp"

namespace scantest {

inline std::vector<std::uint32_t> bitsOf(const float* samples) {
    std::vector<std::uint32_t> bits(1200);
    std::memcpy(bits.data(), samples, bits.size() * sizeof(float));
    return bits;
}

inline ExpectedOutcome failed(std::uint64_t line, std::string message) {
    ExpectedOutcome outcome;
    outcome.line = line;
    outcome.message = std::move(message);
    return outcome;
}

inline ExpectedOutcome scanned(const float* samples) {
    ExpectedOutcome outcome;
    outcome.scan = true;
    outcome.bits = bitsOf(samples);
    return outcome;
}

inline void expectSame(const std::vector<ExpectedOutcome>& expected, const std::vector<ExpectedOutcome>& read,
                       const std::string& how) {
    ASSERT_EQ(expected.size(), read.size()) << how;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].scan, read[i].scan) << how << ", outcome " << i << ": " << read[i].message;
        EXPECT_EQ(expected[i].line, read[i].line) << how << ", outcome " << i;
        EXPECT_EQ(expected[i].message, read[i].message) << how << ", outcome " << i;
        EXPECT_TRUE(expected[i].bits == read[i].bits) << how << ", outcome " << i << ": other samples";
    }
}

// Listed while the tests are registered, so without exceptions; CorpusFolder checks it was found.
inline std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(SCAN_FORMAT_CASES, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".case") names.push_back(entry->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string caseTestName(const testing::TestParamInfo<std::string>& param) {
    std::string name = param.param;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

}  // namespace scantest
