package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.util.SplittableRandom;
import java.util.concurrent.TimeUnit;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The number reader gives Float.parseFloat's bits for every plain decimal, and refuses the rest. */
class NumberReaderTest {
    /** The grammar the tool has always taken, as a regular expression (fine for short tokens). */
    private static final Pattern PLAIN_DECIMAL = Pattern.compile("[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?");

    static int bitsOf(String token) {
        long read = NumberReader.read(token.getBytes(StandardCharsets.ISO_8859_1), 0, token.length());
        assertTrue(read != NumberReader.NOT_A_NUMBER, () -> "refused " + token);
        return (int) read;
    }

    static void assertSameAsParseFloat(String token) {
        int expected = Float.floatToRawIntBits(Float.parseFloat(token));
        int actual = bitsOf(token);
        assertEquals(expected, actual, () -> token + ": expected " + Float.intBitsToFloat(expected) + ", read "
                + Float.intBitsToFloat(actual));
    }

    static Stream<String> hardTokens() {
        return Stream.of(
            // signs, dots and zeros
            "0", "-0", "+0", "0.0", "-0.0", ".0", "-.0", "+.5", ".5", "5.", "-5.", "+7.", "00000.000", "-0e99999",
            "0e-99999", "007", "0.000000000000000000000000000000000000000000000000001",
            // halfway between two floats, and a hair beside
            "16777217", "16777216.5", "16777217.000000000001", "16777216.999999999999", "33554435", "33554433",
            "1.00000005960464477539062500", "1.000000059604644775390625", "1.0000000596046447753906249",
            "1.0000000596046447753906251", "0.100000001490116119384765625", "3.4028235677973366e38",
            "340282356779733661637539395458142568448", "340282356779733661637539395458142568447",
            "8388608.5", "8388609.5", "4194304.25", "4194304.75", "2097152.125", "9007199254740993",
            // subnormals and the bottom of the range
            "1.4e-45", "1.401298464324817e-45", "7.006492321624085e-46", "7.006492321624086e-46",
            "7.0064923216240853e-46", "1.1754942e-38", "1.17549435e-38", "1.1754943508222875e-38",
            "2.350988701644575e-38", "1e-45", "1e-46", "3e-46", "1e-50",
            // the top of the range and beyond
            "3.4028235e38", "3.40282347e+38", "3.4028236e38", "3.5e38", "1e38", "1e39", "-1e39", "1e99999",
            "1E1000000000000",
            // 10 and more digits
            "1234567890", "12345678901234567890", "0.12345678901234567890123", "123456789.123456789",
            "99999999999999999999999999999999", "1.00000000000000000000000000000000000001",
            "4.2949672950000000000000000000000000000001e9", "0.30000001192092895507812500000000001",
            // large exponents of either sign, with and without a sign
            "1e10", "1E+10", "1e-10", "1.5e22", "1.5e23", "1.5e-22", "1.5e-23", "123e-25", "123456789e-30",
            "5e-324", "1e+0", "1e-0", "1e0000000000000000000000000001", "0.0000001e7");
    }

    @ParameterizedTest
    @MethodSource("hardTokens")
    void hardTokensReadAsParseFloatReadsThem(String token) {
        assertSameAsParseFloat(token);
    }

    /** Random plain decimals of every shape the grammar allows, short and long. */
    static String randomToken(SplittableRandom random) {
        StringBuilder token = new StringBuilder();
        switch (random.nextInt(4)) {
            case 0 -> token.append('-');
            case 1 -> token.append('+');
            default -> { }
        }
        int integerDigits = random.nextInt(10) == 0 ? 0 : random.nextInt(random.nextBoolean() ? 8 : 25);
        int fractionDigits = random.nextInt(random.nextBoolean() ? 8 : 25);
        if (integerDigits == 0 && fractionDigits == 0) integerDigits = 1;
        for (int i = 0; i < integerDigits; i++) token.append(digit(random));
        if (fractionDigits > 0 || integerDigits == 0 || random.nextInt(8) == 0) {
            token.append('.');
            if (integerDigits == 0 && fractionDigits == 0) fractionDigits = 1;
        }
        for (int i = 0; i < fractionDigits; i++) token.append(digit(random));
        if (random.nextInt(3) == 0) {
            token.append(random.nextBoolean() ? 'e' : 'E');
            if (random.nextBoolean()) token.append(random.nextBoolean() ? '-' : '+');
            token.append(random.nextInt(random.nextBoolean() ? 12 : 60));
        }
        return token.toString();
    }

    private static char digit(SplittableRandom random) {
        // Runs of zeros and nines make the tokens that sit near float boundaries.
        int kind = random.nextInt(10);
        return kind == 0 ? '0' : kind == 1 ? '9' : (char) ('0' + random.nextInt(10));
    }

    @Test
    void aLargeRandomSampleReadsAsParseFloatReadsIt() {
        SplittableRandom random = new SplittableRandom(20261223);
        for (int i = 0; i < 1_000_000; i++) assertSameAsParseFloat(randomToken(random));
    }

    @Test
    void floatMidpointsAndTheirNeighboursReadAsParseFloatReadsThem() {
        // The exact decimal halfway between two adjacent floats, and the same cut short or lengthened
        // in its last place: where a double rounding would go wrong.
        SplittableRandom random = new SplittableRandom(7);
        for (int i = 0; i < 100_000; i++) {
            float below = Float.intBitsToFloat(random.nextInt(0x0000_0001, 0x7F7F_FFFF));
            BigDecimal midpoint = new BigDecimal(below).add(new BigDecimal(Math.nextUp(below))).divide(BigDecimal.valueOf(2));
            String exact = midpoint.toString();
            assertSameAsParseFloat(exact);
            assertSameAsParseFloat(midpoint.round(new java.math.MathContext(9)).toString());
            assertSameAsParseFloat(midpoint.round(new java.math.MathContext(17)).toString());
            assertSameAsParseFloat(midpoint.toPlainString().length() < 80 ? midpoint.toPlainString() + "1" : exact);
        }
    }

    @Test
    void everyFloatsShortestTextReadsBackAsThatFloat() {
        SplittableRandom random = new SplittableRandom(11);
        for (int i = 0; i < 300_000; i++) {
            float value = Float.intBitsToFloat(random.nextInt(0x0000_0000, 0x7F80_0000));
            String text = Float.toString(value);
            assertEquals(Float.floatToRawIntBits(value), bitsOf(text), text);
            assertEquals(Float.floatToRawIntBits(-value), bitsOf("-" + text), text);
            String plain = new BigDecimal(text).toPlainString();
            if (plain.length() < 60) assertEquals(Float.floatToRawIntBits(value), bitsOf(plain), plain);
        }
    }

    @ParameterizedTest
    @ValueSource(strings = {"", "+", "-", ".", "+.", "-.", "e5", ".e5", "1e", "1e+", "1e-", "1.2.3", "1e5.0", "1e5e5",
        "--1", "+-1", "1-", "1+", "0x10", "0x1p3", "NaN", "Infinity", "-Infinity", "1f", "1d", "1F", "1 ", " 1", "1,",
        "١٢", "1_000", "1e1.5", "e", "E", "..5", "5..", "1.5e+-3"})
    void refusesWhatIsNotAPlainDecimal(String token) {
        assertEquals(NumberReader.NOT_A_NUMBER, NumberReader.read(token));
    }

    @Test
    void acceptsExactlyTheTokensThePlainDecimalPatternMatches() {
        SplittableRandom random = new SplittableRandom(3);
        char[] alphabet = {'0', '1', '9', '.', '+', '-', 'e', 'E', 'x', ' ', ',', 'f', 'N', '\u0663'};
        for (int i = 0; i < 500_000; i++) {
            StringBuilder token = new StringBuilder();
            int length = random.nextInt(9);
            for (int k = 0; k < length; k++) token.append(alphabet[random.nextInt(alphabet.length)]);
            String text = token.toString();
            boolean matches = PLAIN_DECIMAL.matcher(text).matches();
            assertEquals(matches, NumberReader.read(text) != NumberReader.NOT_A_NUMBER, text);
            if (matches) assertSameAsParseFloat(text);
        }
    }

    @Test
    @Timeout(value = 20, unit = TimeUnit.SECONDS)
    void longTokensTakeLinearTime() {
        // A regular expression that backtracks took a minute over the first of these.
        String digits = "7".repeat(100_000);
        for (String token : new String[] {digits + ";", digits + "." + digits + "e", "1" + digits + "x",
            "1e" + digits + "x", "0." + "0".repeat(1_000_000) + "1", "1" + "0".repeat(1_000_000)}) {
            long started = System.nanoTime();
            for (int i = 0; i < 5; i++) NumberReader.read(token);
            assertTrue(System.nanoTime() - started < TimeUnit.SECONDS.toNanos(10), "too slow for a token of "
                    + token.length() + " characters");
        }
        assertEquals(NumberReader.NOT_A_NUMBER, NumberReader.read(digits + ";"));
        assertEquals(Float.floatToRawIntBits(Float.POSITIVE_INFINITY), (int) NumberReader.read("1" + "0".repeat(1_000_000)));
        assertEquals(Float.floatToRawIntBits(1e-45f), (int) NumberReader.read("0." + "0".repeat(44) + "1"));
    }

    @Test
    void readPrefixStopsAtTheFirstByteThatCannotContinueTheNumber() {
        byte[] text = "12.5e3x-7,".getBytes(StandardCharsets.ISO_8859_1);
        long read = NumberReader.readPrefix(text, 0, text.length);
        assertEquals(6, NumberReader.stop(read));
        assertEquals(12500f, Float.intBitsToFloat((int) read));
        long negative = NumberReader.readPrefix(text, 7, text.length);
        assertEquals(9, NumberReader.stop(negative));
        assertEquals(-7f, Float.intBitsToFloat((int) negative));
        assertEquals(NumberReader.NOT_A_NUMBER, NumberReader.readPrefix(text, 6, text.length));
    }
}
