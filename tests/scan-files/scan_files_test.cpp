// The reader of stored scans on the case corpus (tests/formats/), fed in blocks of every size
// that matters, and the parts that front ends combine: line streams, row indexes, .npy headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "corpus_checks.hpp"
#include "scan_text_blocks.hpp"
#include <scanfiles/line_stream.hpp>
#include <scanfiles/npy_scans.hpp>
#include <scanfiles/row_index.hpp>
#include <scanfiles/scan_text.hpp>

namespace {

using scantest::ExpectedOutcome;
using scantest::FormatCase;

constexpr std::size_t kSamples = 1200;
using scantest::bitsOf;
using scantest::caseNames;
using scantest::expectSame;
using scantest::failed;
using scantest::scanned;

// What a front end gets from a file of rows fed in blocks of `block` bytes.
std::vector<ExpectedOutcome> readRows(const std::string& input, std::size_t block) {
    std::vector<ExpectedOutcome> outcomes;
    scanfiles::LineStream stream;
    std::uint64_t line = 1;
    std::vector<float> samples;
    auto take = [&](const std::vector<scanfiles::LineChunk>& chunks) {
        for (const auto& chunk : chunks) {
            if (chunk.overlong) {
                outcomes.push_back(failed(line++, scanfiles::overlongLineMessage()));
                continue;
            }
            std::string_view text = chunk.text;
            while (!text.empty()) {
                samples.assign(3 * kSamples, 0.0f);  // a few rows at a time: a full buffer is part of the test
                std::vector<scanfiles::LineFailure> failures;
                const auto parsed = scanfiles::parseRows(text, line, samples.data(), 3, failures);
                std::size_t nextFailure = 0;
                for (std::size_t row = 0; row < parsed.rows; ++row) {
                    if (nextFailure < failures.size() && failures[nextFailure].row == row) {
                        outcomes.push_back(failed(failures[nextFailure].line, failures[nextFailure].message));
                        ++nextFailure;
                    } else {
                        outcomes.push_back(scanned(samples.data() + row * kSamples));
                    }
                }
                line = parsed.nextLine;
                text.remove_prefix(parsed.consumed);
            }
        }
    };
    for (std::size_t at = 0; at < input.size(); at += block) take(stream.feed(std::string_view(input).substr(at, block)));
    take(stream.finish());
    if (outcomes.empty()) outcomes.push_back(failed(0, scanfiles::noRowsMessage()));
    return outcomes;
}

std::vector<ExpectedOutcome> readScanFile(const std::string& input, std::size_t block) {
    const scantest::ScanTextRead read = scantest::readScanTextInBlocks(input, block);
    return {read.ok ? scanned(read.samples.data()) : failed(read.failure.line, read.failure.message)};
}

std::vector<ExpectedOutcome> readNpy(const std::string& input) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t prefix = std::min(input.size(), scanfiles::kNpyHeaderReadBytes);
    const auto header = scanfiles::readNpyHeader(bytes, prefix);
    if (!header.ok) return {failed(0, header.message)};
    const std::string problem = scanfiles::npySizeProblem(header.header, input.size());
    if (!problem.empty()) return {failed(0, problem)};
    std::vector<ExpectedOutcome> outcomes;
    std::vector<float> samples(kSamples);
    for (std::uint64_t row = 0; row < scanfiles::npyScans(header.header); ++row) {
        scanfiles::npyRowsToSamples(bytes + header.header.dataOffset + row * scanfiles::npyScanBytes(header.header), 1,
                                    header.header.doubles, samples.data());
        outcomes.push_back(scanned(samples.data()));
    }
    return outcomes;
}

TEST(CorpusFolder, holdsTheCases) { EXPECT_GE(caseNames().size(), 40u) << SCAN_FORMAT_CASES; }

class FormatCorpus : public testing::TestWithParam<std::string> {};

TEST_P(FormatCorpus, readsAsTheCaseSays) {
    const FormatCase found = scantest::readFormatCase(SCAN_FORMAT_CASES, GetParam());
    ASSERT_FALSE(found.expected.empty());
    if (found.mode == "npy") {
        expectSame(found.expected, readNpy(found.input), "whole");
        return;
    }
    // Whole, in large blocks, and (for the small inputs) in blocks that split every line end and
    // byte-order mark somewhere.
    std::vector<std::size_t> blocks = {found.input.size() + 1, 65537};
    if (found.input.size() < 100000) blocks.insert(blocks.end(), {1, 2, 3, 4093});
    for (const std::size_t block : blocks) {
        const std::string how = "blocks of " + std::to_string(block);
        expectSame(found.expected, found.mode == "rows" ? readRows(found.input, block) : readScanFile(found.input, block),
                   how);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatCorpus, testing::ValuesIn(caseNames()), scantest::caseTestName);

std::string rowOf(int value, const char* separator) {
    std::string row;
    for (std::size_t i = 0; i < kSamples; ++i) row += std::to_string(value) + (i + 1 < kSamples ? separator : "");
    return row;
}

TEST(RowIndex, aReadFromAnyRowStartGivesTheRowsAReadFromTheTopGives) {
    // Every kind of line end, blank lines and comments between the rows.
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\n\n# a comment\n", "\r\r\n", "\n", "\r", "\r\n", ""};
    std::string text = "\xEF\xBB\xBF";
    for (int row = 0; row < 9; ++row) text += rowOf(row, " ") + ends[static_cast<std::size_t>(row)];
    for (const std::uint64_t every : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{4}, std::uint64_t{9}}) {
        scanfiles::RowIndex index;
        index.every = every;
        scanfiles::LineStream stream;
        for (std::size_t at = 0; at < text.size(); at += 1000) {
            for (const auto& chunk : stream.feed(std::string_view(text).substr(at, 1000))) scanfiles::indexRows(index, chunk);
        }
        for (const auto& chunk : stream.finish()) scanfiles::indexRows(index, chunk);
        ASSERT_EQ(index.rows, 9u);
        ASSERT_EQ(index.starts.size(), (9 + every - 1) / every);
        const auto all = readRows(text, 777);
        for (std::size_t k = 0; k < index.starts.size(); ++k) {
            const auto& start = index.starts[k];
            std::vector<float> samples(every * kSamples);
            std::vector<scanfiles::LineFailure> failures;
            const auto parsed = scanfiles::parseRows(std::string_view(text).substr(start.offset), start.line,
                                                     samples.data(), every, failures);
            EXPECT_TRUE(failures.empty());
            for (std::size_t row = 0; row < parsed.rows; ++row) {
                EXPECT_TRUE(bitsOf(samples.data() + row * kSamples) == all[k * every + row].bits) << "row " << k * every + row;
            }
        }
    }
}

TEST(LineStream, anEndlessLineIsHeldOnlyUpToTheLimit) {
    scanfiles::LineStream stream;
    const std::string block(1 << 16, '7');
    std::size_t overlong = 0;
    for (int i = 0; i < 100; ++i) {
        for (const auto& chunk : stream.feed(block)) {
            EXPECT_TRUE(chunk.overlong);
            EXPECT_EQ(chunk.offset, 0u);
            ++overlong;
        }
    }
    EXPECT_EQ(overlong, 1u);
    const auto& after = stream.feed("\r\n" + rowOf(1, ",") + "\n");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].offset, 100u * block.size() + 2);
    EXPECT_TRUE(stream.finish().empty());
}

TEST(TextRows, aRowCutShortAtTheEndOfTheFileFailsWithItsCount) {
    std::string text = rowOf(1, ",") + "\n" + rowOf(2, ",").substr(0, 1000);
    std::vector<float> samples(2 * kSamples);
    std::vector<scanfiles::LineFailure> failures;
    const auto parsed = scanfiles::parseRows(text, 1, samples.data(), 2, failures);
    EXPECT_EQ(parsed.rows, 2u);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].row, 1u);
    EXPECT_EQ(failures[0].line, 2u);
    EXPECT_EQ(failures[0].message, "this row holds 500 numbers; expected 1200");
}

TEST(TextRows, aLongTokenTakesLinearTime) {
    // A million digits in one token, within the line limit: quadratic work would time the test out.
    for (const std::string& token : {std::string(1000000, '7') + ";", "0." + std::string(1000000, '0') + "1",
                                     "1" + std::string(1000000, '0'), "1e" + std::string(1000000, '9') + "x"}) {
        std::vector<float> samples(kSamples);
        std::vector<scanfiles::LineFailure> failures;
        scanfiles::parseRows(token + " " + rowOf(1, " "), 1, samples.data(), 1, failures);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].message.find("1201 numbers"), std::string::npos) << failures[0].message;
    }
}

TEST(TextRows, everyRowLineTakesASlotAndNoOtherDoes) {
    const std::vector<std::pair<std::string, bool>> lines = {
        {"", false}, {" \t\v\f", false}, {"# 1 2 3", false}, {"\xE3\x80\x80 \x1C\xE2\x80\x8A", false},
        {"\xC2\xA0", true}, {",", true}, {"x", true}, {"  # ,", false}, {"\xE2\x80\x87", true}, {"\xFF", true}};
    for (const auto& [line, isRow] : lines) {
        EXPECT_EQ(scanfiles::isRowLine(line), isRow) << line;
        std::vector<float> samples(kSamples);
        std::vector<scanfiles::LineFailure> failures;
        EXPECT_EQ(scanfiles::parseRows(line, 1, samples.data(), 1, failures).rows, isRow ? 1u : 0u) << line;
    }
}

TEST(Npy, headersAreReadFromTheirBytesAlone) {
    // A header that claims more than the limit is refused from its first twelve bytes.
    const unsigned char lying[] = {0x93, 'N', 'U', 'M', 'P', 'Y', 2, 0, 0xF0, 0xFF, 0xFF, 0xFF};
    const auto read = scanfiles::readNpyHeader(lying, sizeof lying);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.message, "the NumPy header claims 4294967280 bytes; a scan file's header is far shorter");
    const std::string dict = "{'shape': (3, 1200), 'fortran_order': False, 'descr': '<f8'}\n";
    const std::string text = std::string("\x93NUMPY\x01\x00", 8) + static_cast<char>(dict.size()) + '\0' + dict;
    const auto good = scanfiles::readNpyHeader(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ASSERT_TRUE(good.ok) << good.message;
    EXPECT_TRUE(good.header.doubles);
    EXPECT_EQ(good.header.rows, 3);
    EXPECT_EQ(good.header.dataOffset, text.size());
    EXPECT_EQ(scanfiles::npyLayout(good.header), "shape (3, 1200) of '<f8' values");
}

TEST(Npy, float64BecomesTheFloatJavasCastGives) {
    const std::vector<std::pair<double, std::uint32_t>> cases = {
        {0.1, 0x3DCCCCCDu}, {-0.0, 0x80000000u}, {1e-46, 0x00000000u}, {std::ldexp(1.0, -150), 0x00000000u},
        {std::nextafter(std::ldexp(1.0, -150), 1.0), 0x00000001u}, {3.4028235677973362e38, 0x7F7FFFFFu}, {3.4028235677973366e38, 0x7F800000u},
        {-1e300, 0xFF800000u}, {16777217.0, 0x4B800000u}, {16777219.0, 0x4B800002u}};
    for (const auto& [value, bits] : cases) {
        unsigned char raw[8 * kSamples];
        std::uint64_t valueBits;
        std::memcpy(&valueBits, &value, 8);
        for (std::size_t i = 0; i < kSamples; ++i) {
            for (int b = 0; b < 8; ++b) raw[8 * i + static_cast<std::size_t>(b)] = static_cast<unsigned char>(valueBits >> (8 * b));
        }
        std::vector<float> samples(kSamples);
        scanfiles::npyRowsToSamples(raw, 1, true, samples.data());
        EXPECT_EQ(bitsOf(samples.data())[kSamples - 1], bits) << value;
    }
}

}  // namespace
