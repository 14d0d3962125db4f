#include <scanfiles/scan_text.hpp>

#include "../algo/exactness.hpp"

#include <cmath>
#include <cstring>

#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/text_number.hpp>

#include "message_text.hpp"
#include "line_cursor.hpp"
#include "short_number.hpp"

namespace scanfiles {

namespace {

constexpr std::size_t kSamples = scanalgo::kScanSampleCount;
const std::string kInFile = "expected " + std::to_string(kSamples) + " numbers separated by white space, commas or new lines";
const std::string kInRow = "expected " + std::to_string(kSamples) + " numbers per row, separated by commas or white space";
constexpr long kNeedsExactRules = -1;

struct Span {
    const char* first;
    const char* last;
};

// What separates numbers within a field (no line end occurs inside a line).
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The length of the white space character (Java's Character.isWhitespace) starting at p, or 0.
std::size_t whitespaceAt(const char* p, const char* last) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
    if (last - p < 3) return 0;
    const auto b = static_cast<unsigned char>(p[1]);
    const auto a = static_cast<unsigned char>(p[2]);
    const bool found = (c == 0xE1 && b == 0x9A && a == 0x80)                                    // U+1680
                       || (c == 0xE2 && b == 0x80 && ((a >= 0x80 && a <= 0x8A && a != 0x87)   // U+2000-200A but 2007
                                                      || a == 0xA8 || a == 0xA9))             // U+2028, U+2029
                       || (c == 0xE2 && b == 0x81 && a == 0x9F)                               // U+205F
                       || (c == 0xE3 && b == 0x80 && a == 0x80);                              // U+3000
    return found ? 3 : 0;
}

// The length of the white space character ending just before p, or 0.
std::size_t whitespaceBefore(const char* first, const char* p) {
    if (p - first >= 1 && whitespaceAt(p - 1, p) == 1) return 1;
    if (p - first >= 3 && whitespaceAt(p - 3, p) == 3) return 3;
    return 0;
}

const char* contentEnd(const char* first, const char* last) {
    const void* hash = std::memchr(first, '#', static_cast<std::size_t>(last - first));
    return hash == nullptr ? last : static_cast<const char*>(hash);
}

// readNumberPrefix, with the short token's word operations inlined; also the byte after the
// number (0 at the end), taken from the word already loaded, and whether the value is finite
// by construction.
inline const char* readQuickly(const char* first, const char* last, float& value, char& after, bool& finite) {
    const bool sign = *first == '-' || *first == '+';
    const char* p = first + (sign ? 1 : 0);
    if (last - p >= 8) {
        float magnitude = 0;
        if (const char* end = detail::readShortToken(p, magnitude, after)) {
            value = *first == '-' ? -magnitude : magnitude;
            finite = true;
            return end;
        }
    }
    const char* end = readNumberPrefix(first, last, value);
    after = end != nullptr && end < last ? *end : '\0';
    finite = false;
    return end;
}

// The common line, in one pass: ASCII separators and good numbers only. The count read into
// out[0, room), or kNeedsExactRules for anything else (which the exact rules then decide).
long readFast(const char* p, const char* last, float* out, std::size_t room) {
    std::size_t count = 0;
    bool numberSinceComma = false;
    while (p < last) {
        if (last - p >= 8) {
            // The most common token, an unsigned short one, straight from the word at p.
            float value = 0;
            char after = 0;
            if (const char* end = detail::readShortToken(p, value, after)) {
                if (count == room) return kNeedsExactRules;
                out[count++] = value;
                if (after == ',') {
                    numberSinceComma = false;
                } else if (isBlank(after)) {
                    numberSinceComma = true;
                } else {
                    if (after == '#') break;
                    return kNeedsExactRules;
                }
                p = end + 1;
                continue;
            }
        }
        const char c = *p;
        if (isBlank(c)) {
            ++p;
        } else if (c == ',') {
            if (!numberSinceComma) return kNeedsExactRules;
            numberSinceComma = false;
            ++p;
        } else if (c == '#') {
            break;
        } else {
            float value = 0;
            char after = 0;
            bool finite = false;
            const char* stop = readQuickly(p, last, value, after, finite);
            if (stop == nullptr || count == room || (!finite && std::isinf(value))) return kNeedsExactRules;
            out[count++] = value;
            if (stop == last || after == '#') break;
            // The separator after the number, taken here: the common case needs no second look.
            if (after == ',') {
                numberSinceComma = false;
            } else if (isBlank(after)) {
                numberSinceComma = true;
            } else {
                return kNeedsExactRules;
            }
            p = stop + 1;
        }
    }
    return static_cast<long>(count);
}

// The number tokens of a line as the exact rules cut it: the comment removed, fields between
// commas stripped of white space at both ends, then split at blanks. False for an empty value.
bool tokens(const char* first, const char* last, std::vector<Span>& found) {
    found.clear();
    const char* content = contentEnd(first, last);
    for (const char* field = first;;) {
        const void* comma = std::memchr(field, ',', static_cast<std::size_t>(content - field));
        const char* fieldEnd = comma == nullptr ? content : static_cast<const char*>(comma);
        const char* b = field;
        const char* e = fieldEnd;
        for (std::size_t n; b < e && (n = whitespaceAt(b, e)) > 0;) b += n;
        for (std::size_t n; e > b && (n = whitespaceBefore(b, e)) > 0;) e -= n;
        if (b == e) {
            if (comma != nullptr) return false;
        } else {
            for (const char* t = b; t < e;) {
                const char* tokenEnd = t;
                while (tokenEnd < e && !isBlank(*tokenEnd)) ++tokenEnd;
                found.push_back({t, tokenEnd});
                t = tokenEnd;
                while (t < e && isBlank(*t)) ++t;
            }
        }
        if (comma == nullptr) return true;
        field = fieldEnd + 1;
    }
}

std::string quotedToken(const Span& token) { return quoted(decodeUtf8(token.first, token.last)); }

// The float of one token, or false with the message.
bool number(const Span& token, const std::string& expected, float& value, std::string& message) {
    if (!readNumber(token.first, token.last, value)) {
        message = quotedToken(token) + " is not a number; " + expected;
        return false;
    }
    if (std::isinf(value)) {
        message = quotedToken(token) + " is beyond the range of a sample (about 3.4e38)";
        return false;
    }
    return true;
}

const std::string kEmptyValue = "a comma without a number before it";

enum class RowKind { none, scan, failed };

RowKind parseRowLine(const char* first, const char* last, float* out, std::vector<Span>& scratch,
                     std::string& message) {
    if (static_cast<std::size_t>(last - first) > kMaxLineBytes) {
        message = overlongLineMessage();
        return RowKind::failed;
    }
    long count = readFast(first, last, out, kSamples);
    if (count == kNeedsExactRules) {
        if (!tokens(first, last, scratch)) {
            message = kEmptyValue;
            return RowKind::failed;
        }
        count = static_cast<long>(scratch.size());
        if (scratch.size() == kSamples) {
            for (std::size_t i = 0; i < kSamples; ++i) {
                if (!number(scratch[i], kInRow, out[i], message)) return RowKind::failed;
            }
        }
    }
    if (count == 0) return RowKind::none;
    if (count != static_cast<long>(kSamples)) {
        message = "this row holds " + std::to_string(count) + (count == 1 ? " number" : " numbers") + "; expected " +
                  std::to_string(kSamples);
        return RowKind::failed;
    }
    return RowKind::scan;
}

bool scanLine(ScanText& state, const char* first, const char* last, std::uint64_t line, float* samples,
              std::vector<Span>& scratch, std::string& message) {
    if (static_cast<std::size_t>(last - first) > kMaxLineBytes) {
        message = overlongLineMessage();
        return false;
    }
    const long read = readFast(first, last, samples + state.count, kSamples - state.count);
    if (read > 0) {
        state.count += static_cast<std::size_t>(read);
        state.lastLineWithNumber = line;
    }
    if (read != kNeedsExactRules) return true;
    if (!tokens(first, last, scratch)) {
        message = kEmptyValue;
        return false;
    }
    for (const Span& token : scratch) {
        if (state.count == kSamples) {
            message = "more than " + std::to_string(kSamples) + " numbers; a scan file holds exactly " +
                      std::to_string(kSamples) + " (use --rows for a file with one scan per row)";
            return false;
        }
        if (!number(token, kInFile, samples[state.count], message)) return false;
        ++state.count;
        state.lastLineWithNumber = line;
    }
    return true;
}

}  // namespace

const std::string& overlongLineMessage() {
    static const std::string message = "the line is longer than " + std::to_string(kMaxLineBytes) +
                                       " bytes (1 MB), far more than any scan needs";
    return message;
}

std::string noRowsMessage() {
    return "no rows; expected one scan of " + std::to_string(kSamples) + " numbers per row";
}

RowsParsed parseRows(std::string_view text, std::uint64_t firstLine, float* out, std::size_t maxRows,
                     std::vector<LineFailure>& failures) {
    const char* p = text.data();
    LineCursor cursor{p + text.size()};
    std::vector<Span> scratch;
    std::string message;
    RowsParsed parsed;
    parsed.nextLine = firstLine;
    while (p < cursor.last && parsed.rows < maxRows) {
        const char* end = cursor.lineEnd(p);
        const RowKind kind = parseRowLine(p, end, out + parsed.rows * kSamples, scratch, message);
        if (kind == RowKind::failed) failures.push_back({parsed.rows, parsed.nextLine, message});
        if (kind != RowKind::none) ++parsed.rows;
        p = cursor.nextLineStart(end);
        ++parsed.nextLine;
    }
    parsed.consumed = static_cast<std::size_t>(p - text.data());
    return parsed;
}

bool isRowLine(std::string_view line) {
    if (line.size() > kMaxLineBytes) return true;
    const char* p = line.data();
    const char* content = contentEnd(p, p + line.size());
    for (std::size_t n; p < content; p += n) {
        n = whitespaceAt(p, content);
        if (n == 0) return true;
    }
    return false;
}

bool addScanLines(ScanText& state, std::string_view text, std::uint64_t& line, float* samples, LineFailure& failure) {
    const char* p = text.data();
    LineCursor cursor{p + text.size()};
    std::vector<Span> scratch;
    while (p < cursor.last) {
        const char* end = cursor.lineEnd(p);
        if (!scanLine(state, p, end, line, samples, scratch, failure.message)) {
            failure.line = line;
            return false;
        }
        p = cursor.nextLineStart(end);
        ++line;
    }
    return true;
}

bool finishScanText(const ScanText& state, LineFailure& failure) {
    if (state.count == 0) {
        failure.line = 0;
        failure.message = "no numbers; expected " + std::to_string(kSamples) +
                          " separated by white space, commas or new lines";
        return false;
    }
    if (state.count < kSamples) {
        failure.line = state.lastLineWithNumber;
        failure.message = "the numbers end after " + std::to_string(state.count) + "; expected " + std::to_string(kSamples);
        return false;
    }
    return true;
}

}  // namespace scanfiles
