// The text reader against a plain reference, on random and mutated lines. The first input byte
// picks the form (scan file or rows), how the bytes are fed (block size) and whether each line
// gets 1199 more numbers (so that short inputs make whole rows). Every input is fed in blocks
// and whole, and files of rows through the row pipeline on several threads; all must agree. For lines of plain ASCII the reference decides alone: a simple
// tokenizer, the grammar by hand, strtof for the value (correctly rounded in glibc), and the
// messages built from them; the reader must give the same floats bit for bit, or the same refusal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "row_pipeline_reads.hpp"
#include "scan_text_blocks.hpp"
#include <scanfiles/line_stream.hpp>
#include <scanfiles/scan_text.hpp>

namespace {

constexpr std::size_t kSamples = 1200;
const std::string kPad = [] {
    std::string pad;
    for (std::size_t i = 1; i < kSamples; ++i) pad += " 0";
    return pad;
}();

struct Outcome {
    bool scan = false;
    std::uint64_t line = 0;
    std::string message;
    std::vector<std::uint32_t> bits;
    bool operator==(const Outcome& other) const {
        return scan == other.scan && line == other.line && message == other.message && bits == other.bits;
    }
};

std::vector<std::uint32_t> bitsOf(const float* samples, std::size_t count) {
    std::vector<std::uint32_t> bits(count);
    std::memcpy(bits.data(), samples, count * sizeof(float));
    return bits;
}

// --- the reader, fed in blocks ---

std::vector<Outcome> asOutcomes(const std::vector<scantest::RowOutcome>& rows) {
    std::vector<Outcome> outcomes;
    for (const auto& row : rows) outcomes.push_back({row.scan, row.line, row.message, row.bits});
    return outcomes;
}

std::vector<Outcome> readRows(const std::string& text, std::size_t block) {
    std::vector<Outcome> outcomes;
    scanfiles::LineStream stream;
    std::uint64_t line = 1;
    std::vector<float> samples(2 * kSamples);
    auto take = [&](const std::vector<scanfiles::LineChunk>& chunks) {
        for (const auto& chunk : chunks) {
            if (chunk.overlong) {
                outcomes.push_back({false, line++, scanfiles::overlongLineMessage(), {}});
                continue;
            }
            std::string_view rest = chunk.text;
            while (!rest.empty()) {
                std::vector<scanfiles::LineFailure> failures;
                const auto parsed = scanfiles::parseRows(rest, line, samples.data(), 2, failures);
                FUZZ_CHECK(parsed.consumed > 0 && parsed.consumed <= rest.size() && parsed.rows <= 2);
                std::size_t next = 0;
                for (std::size_t row = 0; row < parsed.rows; ++row) {
                    if (next < failures.size() && failures[next].row == row) {
                        outcomes.push_back({false, failures[next].line, failures[next].message, {}});
                        ++next;
                    } else {
                        outcomes.push_back({true, 0, "", bitsOf(samples.data() + row * kSamples, kSamples)});
                    }
                }
                FUZZ_CHECK(next == failures.size());
                line = parsed.nextLine;
                rest.remove_prefix(parsed.consumed);
            }
        }
    };
    for (std::size_t at = 0; at < text.size(); at += block) take(stream.feed(std::string_view(text).substr(at, block)));
    take(stream.finish());
    return outcomes;
}

Outcome readScan(const std::string& text, std::size_t block) {
    const scantest::ScanTextRead read = scantest::readScanTextInBlocks(text, block);
    if (read.ok) return {true, 0, "", bitsOf(read.samples.data(), kSamples)};
    return {false, read.failure.line, read.failure.message, {}};
}

// --- the plain reference, for ASCII lines ---

struct RefLine {
    std::string text;
    std::uint64_t number;
};

std::vector<RefLine> linesOf(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<RefLine> lines;
    std::string current;
    std::uint64_t number = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back({current, number++});
            current.clear();
        } else {
            current += text[i];
        }
    }
    if (!current.empty()) lines.push_back({current, number});
    return lines;
}

bool plainAscii(const std::string& line) {
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (u >= 0x1C && u <= 0x1F)) return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool plainDecimal(const std::string& token) {
    std::size_t i = 0;
    const std::size_t n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && isDigit(token[i])) ++i, ++digits;
    if (i < n && token[i] == '.') {
        ++i;
        while (i < n && isDigit(token[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < n && isDigit(token[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == n;
}

std::string quote(const std::string& token) {
    std::string shown = token.size() > 40 ? token.substr(0, 40) + "..." : token;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return "'" + shown + "'";
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The tokens, or false for an empty value.
bool tokensOf(const std::string& line, std::vector<std::string>& tokens) {
    const std::string content = line.substr(0, line.find('#'));
    std::vector<std::string> fields(1);
    for (const char c : content) {
        if (c == ',') fields.emplace_back();
        else fields.back() += c;
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        std::string token;
        bool any = false;
        for (const char c : fields[f] + " ") {
            if (isBlank(c)) {
                if (!token.empty()) tokens.push_back(token);
                token.clear();
            } else {
                token += c;
                any = true;
            }
        }
        if (!any && f + 1 < fields.size()) return false;
    }
    return true;
}

// A token's value, or false with the message.
bool valueOf(const std::string& token, const std::string& expected, float& value, std::string& message) {
    if (!plainDecimal(token)) {
        message = quote(token) + " is not a number; " + expected;
        return false;
    }
    value = std::strtof(token.c_str(), nullptr);
    if (std::isinf(value)) {
        message = quote(token) + " is beyond the range of a sample (about 3.4e38)";
        return false;
    }
    return true;
}

const std::string kInRow = "expected 1200 numbers per row, separated by commas or white space";
const std::string kInFile = "expected 1200 numbers separated by white space, commas or new lines";

// The reference's outcome of one line as a row, or false when it has no say (not plain ASCII).
bool referenceRow(const RefLine& line, bool& isRow, Outcome& outcome) {
    if (line.text.size() > scanfiles::kMaxLineBytes) {
        isRow = true;
        outcome = {false, line.number, scanfiles::overlongLineMessage(), {}};
        return true;
    }
    if (!plainAscii(line.text)) return false;
    std::vector<std::string> tokens;
    isRow = true;
    if (!tokensOf(line.text, tokens)) {
        outcome = {false, line.number, "a comma without a number before it", {}};
        return true;
    }
    if (tokens.empty()) {
        isRow = false;
        return true;
    }
    if (tokens.size() != kSamples) {
        outcome = {false, line.number,
                   "this row holds " + std::to_string(tokens.size()) + (tokens.size() == 1 ? " number" : " numbers") +
                       "; expected 1200",
                   {}};
        return true;
    }
    std::vector<float> samples(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
        std::string message;
        if (!valueOf(tokens[i], kInRow, samples[i], message)) {
            outcome = {false, line.number, message, {}};
            return true;
        }
    }
    outcome = {true, 0, "", bitsOf(samples.data(), kSamples)};
    return true;
}

void checkRows(const std::string& text, const std::vector<Outcome>& read) {
    std::size_t at = 0;
    for (const RefLine& line : linesOf(text)) {
        bool isRow = false;
        Outcome expected;
        if (!referenceRow(line, isRow, expected)) return;  // the rest cannot be lined up
        FUZZ_CHECK(scanfiles::isRowLine(line.text) == isRow);
        if (!isRow) continue;
        FUZZ_CHECK(at < read.size());
        FUZZ_CHECK(read[at] == expected);
        ++at;
    }
    FUZZ_CHECK(at == read.size());
}

void checkScan(const std::string& text, const Outcome& read) {
    std::vector<float> samples;
    std::uint64_t lastLine = 0;
    Outcome expected;
    bool failed = false;
    for (const RefLine& line : linesOf(text)) {
        if (line.text.size() > scanfiles::kMaxLineBytes) {
            expected = {false, line.number, scanfiles::overlongLineMessage(), {}};
            failed = true;
            break;
        }
        if (!plainAscii(line.text)) return;
        std::vector<std::string> tokens;
        if (!tokensOf(line.text, tokens)) {
            expected = {false, line.number, "a comma without a number before it", {}};
            failed = true;
            break;
        }
        for (const std::string& token : tokens) {
            if (samples.size() == kSamples) {
                expected = {false, line.number,
                            "more than 1200 numbers; a scan file holds exactly 1200 (use --rows for a file with one scan per row)", {}};
                failed = true;
                break;
            }
            float value = 0;
            if (!valueOf(token, kInFile, value, expected.message)) {
                expected.line = line.number;
                failed = true;
                break;
            }
            samples.push_back(value);
            lastLine = line.number;
        }
        if (failed) break;
    }
    if (!failed && samples.empty()) {
        expected = {false, 0, "no numbers; expected 1200 separated by white space, commas or new lines", {}};
    } else if (!failed && samples.size() < kSamples) {
        expected = {false, lastLine, "the numbers end after " + std::to_string(samples.size()) + "; expected 1200", {}};
    } else if (!failed) {
        expected = {true, 0, "", bitsOf(samples.data(), kSamples)};
    }
    FUZZ_CHECK(read == expected);
}

std::string padded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') out += kPad;
        out += text[i];
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') out += kPad;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (flags & 0x02) text = padded(text);
    const bool rows = flags & 0x01;
    const std::size_t block = std::size_t{1} + (flags >> 2) * 7u;
    if (rows) {
        const auto read = readRows(text, block);
        FUZZ_CHECK(read == readRows(text, text.size() + 1));
        // In parallel, at offsets and as a stream, with chunks that cut anywhere.
        for (const std::size_t streamBlock : {std::size_t{0}, block}) {
            scantest::PipelineRun run;
            run.threads = 1 + (flags >> 2) % 3;
            run.chunkBytes = 128 * block + 1;
            run.streamBlock = streamBlock;
            FUZZ_CHECK(asOutcomes(scantest::pipelineRows(text, run)) == read);
        }
        checkRows(text, read);
    } else {
        const auto read = readScan(text, block);
        FUZZ_CHECK(read == readScan(text, text.size() + 1));
        checkScan(text, read);
    }
    return 0;
}
