#include "message_text.hpp"

#include "../algo/exactness.hpp"

namespace scanfiles {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::size_t kQuotedUnits = 40;

bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The length of the well-formed sequence at text[0...], or 0 with `take` set to its maximal
// ill-formed prefix (at least 1).
std::size_t wellFormed(const unsigned char* text, std::size_t left, std::size_t& take, char32_t& code) {
    const unsigned char lead = text[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        take = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const bool fits = i < left && (i == 1 ? text[i] >= low && text[i] <= high : isContinuation(text[i]));
        if (!fits) {
            take = i;
            return 0;
        }
        code = (code << 6) | (text[i] & 0x3Fu);
    }
    return length;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::u16string decodeUtf8(const char* first, const char* last) {
    const auto* text = reinterpret_cast<const unsigned char*>(first);
    const auto size = static_cast<std::size_t>(last - first);
    std::u16string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size;) {
        std::size_t take = 0;
        char32_t code = 0;
        const std::size_t length = wellFormed(text + i, size - i, take, code);
        if (length == 0) {
            out += kReplacement;
            i += take;
            continue;
        }
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

std::u16string decodeLatin1(const char* first, const char* last) {
    std::u16string out;
    out.reserve(static_cast<std::size_t>(last - first));
    for (const char* p = first; p < last; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

std::string encodeUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            out += '?';
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::string quoted(const std::u16string& token) {
    std::u16string shown = token.size() > kQuotedUnits ? token.substr(0, kQuotedUnits) + u"..." : token;
    for (char16_t& c : shown) {
        if (isControl(c)) c = u'?';
    }
    return "'" + encodeUtf8(shown) + "'";
}

}  // namespace scanfiles
