// The number reader gives the float32 that Java's Float.parseFloat gives for every plain decimal
// (the correctly rounded one, as the C library's strtof gives it), and refuses the rest: hard
// tokens, random tokens of every shape, float midpoints, long tokens, and the grammar itself.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <scanfiles/text_number.hpp>

namespace {

#ifdef SCAN_REDUCED_TEST_LOAD
constexpr int kLoadDivisor = 20;
#else
constexpr int kLoadDivisor = 1;
#endif

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The correctly rounded float (glibc's strtof rounds correctly; the tokens here are all plain decimals).
bool strtofIsTheReference() {
#if defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

testing::AssertionResult readsAsStrtof(const std::string& token) {
    float read = 0;
    if (!scanfiles::readNumber(token.data(), token.data() + token.size(), read)) {
        return testing::AssertionFailure() << "refused " << token;
    }
    const float expected = std::strtof(token.c_str(), nullptr);
    if (bitsOf(read) != bitsOf(expected)) {
        return testing::AssertionFailure() << token << ": expected " << expected << ", read " << read;
    }
    return testing::AssertionSuccess();
}

#define SKIP_WITHOUT_REFERENCE()                                                     \
    do {                                                                             \
        if (!strtofIsTheReference()) GTEST_SKIP() << "no correctly rounded strtof here"; \
    } while (false)

TEST(TextNumber, hardTokensReadAsTheCorrectlyRoundedFloat) {
    SKIP_WITHOUT_REFERENCE();
    std::ifstream file(std::string(SCAN_FORMAT_CASES) + "/../hard-numbers.txt");
    ASSERT_TRUE(file) << "cannot read tests/formats/hard-numbers.txt";
    int tokens = 0;
    for (std::string token; std::getline(file, token);) {
        if (token.empty() || token[0] == '#') continue;
        EXPECT_TRUE(readsAsStrtof(token));
        ++tokens;
    }
    EXPECT_GT(tokens, 0);
}

char digit(std::mt19937_64& random) {
    // Runs of zeros and nines make the tokens that sit near float boundaries.
    const auto kind = random() % 10;
    return kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + random() % 10);
}

// Random plain decimals of every shape the grammar allows, short and long.
std::string randomToken(std::mt19937_64& random) {
    std::string token;
    const auto sign = random() % 4;
    if (sign == 0) token += '-';
    if (sign == 1) token += '+';
    std::size_t integerDigits = random() % 10 == 0 ? 0 : random() % (random() % 2 ? 8 : 25);
    std::size_t fractionDigits = random() % (random() % 2 ? 8 : 25);
    if (integerDigits == 0 && fractionDigits == 0) integerDigits = 1;
    for (std::size_t i = 0; i < integerDigits; ++i) token += digit(random);
    if (fractionDigits > 0 || random() % 8 == 0) token += '.';
    for (std::size_t i = 0; i < fractionDigits; ++i) token += digit(random);
    if (random() % 3 == 0) {
        token += random() % 2 ? 'e' : 'E';
        if (random() % 2) token += random() % 2 ? '-' : '+';
        token += std::to_string(random() % (random() % 2 ? 12 : 60));
    }
    return token;
}

TEST(TextNumber, aMillionRandomTokensReadAsTheCorrectlyRoundedFloat) {
    SKIP_WITHOUT_REFERENCE();
    std::mt19937_64 random(20261223);
    for (int i = 0; i < 1000000 / kLoadDivisor; ++i) {
        const std::string token = randomToken(random);
        ASSERT_TRUE(readsAsStrtof(token));
    }
}

TEST(TextNumber, floatMidpointsAndTheirNeighboursReadAsTheCorrectlyRoundedFloat) {
    // The exact decimal halfway between two adjacent floats (a double, printed exactly by glibc),
    // and the same cut to 9 and 17 digits or lengthened in its last place.
    SKIP_WITHOUT_REFERENCE();
    std::mt19937_64 random(7);
    char text[400];
    for (int i = 0; i < 100000 / kLoadDivisor; ++i) {
        const auto bits = static_cast<std::uint32_t>(1 + random() % 0x7F7FFFFEu);
        float below;
        std::memcpy(&below, &bits, sizeof below);
        const double midpoint = (static_cast<double>(below) + static_cast<double>(std::nextafter(below, INFINITY))) / 2;
        for (const int digits : {200, 8, 16}) {
            std::snprintf(text, sizeof text, "%.*e", digits, midpoint);
            ASSERT_TRUE(readsAsStrtof(text));
        }
        std::snprintf(text, sizeof text, "%.200e", midpoint);
        std::string longer(text);
        longer.insert(longer.find('e'), "1");
        ASSERT_TRUE(readsAsStrtof(longer));
    }
}

TEST(TextNumber, everyFloatsRoundTripTextReadsBackAsThatFloat) {
    std::mt19937_64 random(11);
    char text[64];
    for (int i = 0; i < 300000 / kLoadDivisor; ++i) {
        const auto bits = static_cast<std::uint32_t>(random() % 0x7F800000u);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        float read = 0;
        ASSERT_TRUE(scanfiles::readNumber(text, text + std::strlen(text), read)) << text;
        ASSERT_EQ(bitsOf(read), bits) << text;
        const std::string negative = std::string("-") + text;
        ASSERT_TRUE(scanfiles::readNumber(negative.data(), negative.data() + negative.size(), read)) << negative;
        ASSERT_EQ(bitsOf(read), bits | 0x80000000u) << negative;
    }
}

bool accepted(const std::string& token) {
    float value;
    return scanfiles::readNumber(token.data(), token.data() + token.size(), value);
}

TEST(TextNumber, refusesWhatIsNotAPlainDecimal) {
    for (const char* token : {"", "+", "-", ".", "+.", "-.", "e5", ".e5", "1e", "1e+", "1e-", "1.2.3", "1e5.0", "1e5e5",
                              "--1", "+-1", "-+1", "++1", "1-", "1+", "0x10", "0x1p3", "NaN", "nan", "Infinity", "-Infinity",
                              "inf", "-inf", "+inf", "infinity", "1f", "1d", "1F", "1 ", " 1", "1,", "\xD9\xA1\xD9\xA2",
                              "1_000", "1e1.5", "e", "E", "..5", "5..", "1.5e+-3", "0X10", "1e 5", "\t1"}) {
        EXPECT_FALSE(accepted(token)) << token;
    }
}

TEST(TextNumber, acceptsExactlyTheTokensThePlainDecimalPatternMatches) {
    // The grammar the tool has always taken, as a regular expression (fine for short tokens).
    const std::regex plainDecimal("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?");
    const char alphabet[] = {'0', '1', '9', '.', '+', '-', 'e', 'E', 'x', ' ', ',', 'f', 'N', 'i', 'n', 'a', '\xD9'};
    std::mt19937_64 random(3);
    for (int i = 0; i < 500000 / kLoadDivisor; ++i) {
        std::string token;
        for (auto length = random() % 9; length > 0; --length) token += alphabet[random() % sizeof alphabet];
        const bool matches = std::regex_match(token, plainDecimal);
        ASSERT_EQ(matches, accepted(token)) << token;
        if (matches && strtofIsTheReference()) {
            ASSERT_TRUE(readsAsStrtof(token));
        }
    }
}

TEST(TextNumber, longTokensReadInLinearTime) {
    // Quadratic work on any of these would time the test out.
    const std::string digits(100000, '7');
    for (const std::string& token : {digits + ";", digits + "." + digits + "e", "1" + digits + "x", "1e" + digits + "x",
                                     "0." + std::string(1000000, '0') + "1", "1" + std::string(1000000, '0')}) {
        for (int i = 0; i < 5; ++i) {
            float value;
            scanfiles::readNumberPrefix(token.data(), token.data() + token.size(), value);
        }
    }
    float value = 0;
    EXPECT_FALSE(accepted(digits + ";"));
    const std::string huge = "1" + std::string(1000000, '0');
    ASSERT_TRUE(scanfiles::readNumber(huge.data(), huge.data() + huge.size(), value));
    EXPECT_TRUE(std::isinf(value));
    const std::string tiny = "0." + std::string(44, '0') + "1";
    ASSERT_TRUE(scanfiles::readNumber(tiny.data(), tiny.data() + tiny.size(), value));
    EXPECT_EQ(bitsOf(value), bitsOf(1e-45f));
}

TEST(TextNumber, readNumberPrefixStopsAtTheFirstByteThatCannotContinueTheNumber) {
    const std::string text = "12.5e3x-7,";
    float value = 0;
    const char* stop = scanfiles::readNumberPrefix(text.data(), text.data() + text.size(), value);
    ASSERT_EQ(stop, text.data() + 6);
    EXPECT_EQ(value, 12500.0f);
    stop = scanfiles::readNumberPrefix(text.data() + 7, text.data() + text.size(), value);
    ASSERT_EQ(stop, text.data() + 9);
    EXPECT_EQ(value, -7.0f);
    EXPECT_EQ(scanfiles::readNumberPrefix(text.data() + 6, text.data() + text.size(), value), nullptr);
    // A dangling exponent is not part of the number.
    const std::string dangling = "1e+";
    EXPECT_EQ(scanfiles::readNumberPrefix(dangling.data(), dangling.data() + 3, value), dangling.data() + 1);
}

}  // namespace
