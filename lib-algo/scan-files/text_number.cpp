#include <scanfiles/text_number.hpp>

#include "../algo/exactness.hpp"

#include <cstdint>
#include <system_error>

#include <fast_float/fast_float.h>

#include "short_number.hpp"

namespace scanfiles {

namespace {

// Short tokens near the end of a buffer, byte by byte, as short_number.hpp reads the others.
constexpr std::ptrdiff_t kMaxShortDigits = 7;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* readNumberPrefix(const char* first, const char* last, float& value) {
    const char* p = first;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (last - p >= 8) {
        float magnitude = 0;
        char after = 0;
        if (const char* end = detail::readShortToken(p, magnitude, after)) {
            value = negative ? -magnitude : magnitude;
            return end;
        }
    }
    const char* digits = p;
    std::uint32_t mantissa = 0;  // wraps for long tokens, which do not use it
    while (p < last && isDigit(*p)) mantissa = mantissa * 10u + static_cast<std::uint32_t>(*p++ - '0');
    const std::ptrdiff_t integerDigits = p - digits;
    std::ptrdiff_t fractionDigits = 0;
    if (p < last && *p == '.') {
        const char* fraction = ++p;
        while (p < last && isDigit(*p)) mantissa = mantissa * 10u + static_cast<std::uint32_t>(*p++ - '0');
        fractionDigits = p - fraction;
    }
    if (integerDigits + fractionDigits == 0) return nullptr;
    const bool exponent = p < last && (*p == 'e' || *p == 'E');
    if (!exponent && integerDigits + fractionDigits <= kMaxShortDigits) {
        const float magnitude = static_cast<float>(mantissa) / detail::kShortPowersOfTen[fractionDigits];
        value = negative ? -magnitude : magnitude;
        return p;
    }
    // fast_float takes a '-' itself but not a '+'; what follows the sign is digits or a point here,
    // so fast_float reads no "inf" or "nan".
    const char* start = first < last && *first == '+' ? first + 1 : first;
    const fast_float::from_chars_result read = fast_float::from_chars(start, last, value);
    if (read.ec != std::errc()) return nullptr;
    return read.ptr;
}

bool readNumber(const char* first, const char* last, float& value) {
    return readNumberPrefix(first, last, value) == last;
}

}  // namespace scanfiles
