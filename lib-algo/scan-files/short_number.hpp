// The common short token of the text forms, read in a few word operations: up to 7 digits with
// at most one point and no exponent ("1012.3"). Below 10^7 every such mantissa and every power
// of ten up to 10^7 is a float, so one IEEE division gives the correctly rounded value.
// Internal to scan-files; text_number.cpp reads every other token.
#pragma once

#include <cstdint>
#include <cstring>

namespace scanfiles {
namespace detail {

inline constexpr float kShortPowersOfTen[8] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

// Eight bytes, the first in the lowest byte, on any host.
inline std::uint64_t loadLittleEndian(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// 0x80 in each byte of x that is zero, 0 in the others (exact: no false positives).
inline std::uint64_t zeroBytes(std::uint64_t x) {
    constexpr std::uint64_t low7 = 0x7F * kEveryByte;
    return ~(((x & low7) + low7) | x | low7);
}

// The token starting at p (after any sign): its value in `magnitude`, the byte after it in
// `after`, and its end; or nullptr when it is not a short plain token within the eight bytes
// from p (p + 8 <= last).
inline const char* readShortToken(const char* p, float& magnitude, char& after) {
    const std::uint64_t word = loadLittleEndian(p);
    const std::uint64_t offset = word ^ (0x30 * kEveryByte);             // digits become 0 ... 9
    const std::uint64_t notDigit = (((offset & (0x7F * kEveryByte)) + 0x76 * kEveryByte) | offset) & (0x80 * kEveryByte);
    const std::uint64_t point = zeroBytes(word ^ (0x2E * kEveryByte));
    const std::uint64_t ends = notDigit & ~point;                          // neither a digit nor a point
    if (ends == 0) return nullptr;                                       // eight or more characters
    const unsigned end = static_cast<unsigned>(__builtin_ctzll(ends)) / 8;
    const std::uint64_t inToken = end == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * end);
    const std::uint64_t points = point & inToken;
    if ((points & (points - 1)) != 0) return nullptr;                      // two points
    after = static_cast<char>(word >> (8 * end));
    if (after == 'e' || after == 'E') return nullptr;
    std::uint64_t digits = offset & inToken;
    unsigned count = end;
    unsigned fraction = 0;
    if (points != 0) {
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(points)) / 8;
        const std::uint64_t below = at == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * at);
        digits = (digits & below) | ((digits >> 8) & ~below);
        --count;
        fraction = count - at;
    }
    if (count == 0) return nullptr;
    // The digits right-aligned as eight, leading zeros before them, then combined in pairs, fours, eight.
    digits <<= 8 * (8 - count);
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
              (((digits >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >> 32;
    magnitude = static_cast<float>(static_cast<std::uint32_t>(digits)) / kShortPowersOfTen[fraction];
    return p + end;
}

}  // namespace detail
}  // namespace scanfiles
