package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanFile;
import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.batch.ScanRows;
import java.math.BigDecimal;
import java.math.MathContext;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.SplittableRandom;
import java.util.concurrent.TimeUnit;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The numbers of the tool's text formats, read by the native readers the tool reads through
 * (ScanRows, ScanFile), give Float.parseFloat's bits for every plain decimal, and the rest are refused.
 */
class NativeNumbersTest {
    /** The grammar the tool has always taken, as a regular expression (fine for short tokens). */
    private static final Pattern PLAIN_DECIMAL = Pattern.compile("[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?");
    private static final int ROWS_PER_CALL = 64;

    /** Tokens as rows of a file of rows, 1200 a row (the last padded with 0), read; their floats' bits. */
    static int[] bitsOf(List<String> tokens) {
        int samples = ScanGeometry.SAMPLES;
        int rows = (tokens.size() + samples - 1) / samples;
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < rows * samples; i++) {
            text.append(i < tokens.size() ? tokens.get(i) : "0").append(i % samples == samples - 1 ? '\n' : ' ');
        }
        byte[] bytes = text.toString().getBytes(StandardCharsets.UTF_8);
        int[] bits = new int[tokens.size()];
        try (ScanRows reader = ScanRows.openStream(ScanChunks.Task.SAMPLES, 2)) {
            Thread feeder = new Thread(() -> {
                reader.feed(bytes, bytes.length);
                reader.feed(bytes, -1);
            });
            feeder.start();
            ScanRows.Buffers buffers = ScanRows.Buffers.allocate(ScanChunks.Task.SAMPLES, ROWS_PER_CALL, 1, 4096);
            int row = 0;
            for (ScanChunks.Chunk chunk = reader.next(buffers); chunk != null; chunk = reader.next(buffers)) {
                String[] messages = chunk.failureMessages;
                assertEquals(0, chunk.failureLines.length, () -> messages[0]);
                for (int k = 0; k < chunk.lines.length; k++, row++) {
                    assertEquals(row + 1, chunk.lines[k]);
                    for (int i = row * samples; i < Math.min(tokens.size(), (row + 1) * samples); i++) {
                        bits[i] = Float.floatToRawIntBits(chunk.samples[i - (row - k) * samples]);
                    }
                }
            }
            feeder.join();
            assertEquals(rows, row);
        } catch (IOException | InterruptedException e) {
            throw new AssertionError(e);
        }
        return bits;
    }

    /** What a scan file holding just {@code token} gives: the refusal of the token, or that the numbers end. */
    static String messageOf(String token) {
        byte[] line = (token + "\n").getBytes(StandardCharsets.UTF_8);
        try (ScanFile scan = ScanFile.openStream()) {
            scan.feed(line, line.length);
            ScanChunks.Chunk chunk = scan.finish(ScanRows.Buffers.allocate(ScanChunks.Task.SAMPLES, 1, 1, 4096));
            assertEquals(1, chunk.failureMessages.length);
            return chunk.failureMessages[0];
        }
    }

    /** Every token reads as Float.parseFloat reads it; one beyond the float range is refused as such. */
    static void assertSameAsParseFloat(List<String> tokens) {
        List<String> finite = new ArrayList<>();
        for (String token : tokens) {
            if (Float.isInfinite(Float.parseFloat(token))) {
                assertEquals(quoted(token) + " is beyond the range of a sample (about 3.4e38)", messageOf(token));
            } else {
                finite.add(token);
            }
        }
        int[] bits = bitsOf(finite);
        for (int i = 0; i < bits.length; i++) {
            String token = finite.get(i);
            int expected = Float.floatToRawIntBits(Float.parseFloat(token));
            int actual = bits[i];
            assertEquals(expected, actual, () -> token + ": expected " + Float.intBitsToFloat(expected) + ", read "
                    + Float.intBitsToFloat(actual));
        }
    }

    @Test
    void hardTokensReadAsParseFloatReadsThem() throws IOException {
        // Shared with the C++ reader's tests: tests/formats/hard-numbers.txt, beside the corpus.
        Path file = Path.of(System.getenv("SCAN_ANALYSIS_FORMAT_CASES")).resolveSibling("hard-numbers.txt");
        List<String> tokens = Files.readAllLines(file).stream().filter(t -> !t.isEmpty() && !t.startsWith("#")).toList();
        assertTrue(tokens.size() > 0, file + " holds no tokens");
        assertSameAsParseFloat(tokens);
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
        if (fractionDigits > 0 || integerDigits == 0 || random.nextInt(8) == 0) token.append('.');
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
        List<String> tokens = new ArrayList<>();
        for (int i = 0; i < 1_000_000; i++) tokens.add(randomToken(random));
        assertSameAsParseFloat(tokens);
    }

    @Test
    void floatMidpointsAndTheirNeighboursReadAsParseFloatReadsThem() {
        // The exact decimal halfway between two adjacent floats, and the same cut short or lengthened
        // in its last place: where a double rounding would go wrong.
        SplittableRandom random = new SplittableRandom(7);
        List<String> tokens = new ArrayList<>();
        for (int i = 0; i < 100_000; i++) {
            float below = Float.intBitsToFloat(random.nextInt(0x0000_0001, 0x7F7F_FFFF));
            BigDecimal midpoint = new BigDecimal(below).add(new BigDecimal(Math.nextUp(below))).divide(BigDecimal.valueOf(2));
            String exact = midpoint.toString();
            tokens.add(exact);
            tokens.add(midpoint.round(new MathContext(9)).toString());
            tokens.add(midpoint.round(new MathContext(17)).toString());
            tokens.add(midpoint.toPlainString().length() < 80 ? midpoint.toPlainString() + "1" : exact);
        }
        assertSameAsParseFloat(tokens);
    }

    @Test
    void everyFloatsShortestTextReadsBackAsThatFloat() {
        SplittableRandom random = new SplittableRandom(11);
        List<String> tokens = new ArrayList<>();
        List<Integer> expected = new ArrayList<>();
        for (int i = 0; i < 300_000; i++) {
            float value = Float.intBitsToFloat(random.nextInt(0x0000_0000, 0x7F80_0000));
            String text = Float.toString(value);
            tokens.add(text);
            expected.add(Float.floatToRawIntBits(value));
            tokens.add("-" + text);
            expected.add(Float.floatToRawIntBits(-value));
            String plain = new BigDecimal(text).toPlainString();
            if (plain.length() < 60) {
                tokens.add(plain);
                expected.add(Float.floatToRawIntBits(value));
            }
        }
        int[] bits = bitsOf(tokens);
        for (int i = 0; i < bits.length; i++) assertEquals((int) expected.get(i), bits[i], tokens.get(i));
    }

    @ParameterizedTest
    @ValueSource(strings = {"+", "-", ".", "+.", "-.", "e5", ".e5", "1e", "1e+", "1e-", "1.2.3", "1e5.0", "1e5e5",
        "--1", "+-1", "1-", "1+", "0x10", "0x1p3", "NaN", "Infinity", "-Infinity", "1f", "1d", "1F",
        "١٢", "1_000", "1e1.5", "e", "E", "..5", "5..", "1.5e+-3"})
    void refusesWhatIsNotAPlainDecimal(String token) {
        assertEquals(quoted(token) + " is not a number; expected 1200 numbers separated by white space,"
                + " commas or new lines", messageOf(token));
    }

    @Test
    void acceptsExactlyTheTokensThePlainDecimalPatternMatches() {
        SplittableRandom random = new SplittableRandom(3);
        // No separators: a token is what lies between them.
        char[] alphabet = {'0', '1', '9', '.', '+', '-', 'e', 'E', 'x', 'f', 'N', '\u0663'};
        List<String> matching = new ArrayList<>();
        for (int i = 0; i < 100_000; i++) {
            StringBuilder token = new StringBuilder();
            int length = 1 + random.nextInt(8);
            for (int k = 0; k < length; k++) token.append(alphabet[random.nextInt(alphabet.length)]);
            String text = token.toString();
            if (PLAIN_DECIMAL.matcher(text).matches()) {
                matching.add(text);
            } else {
                assertTrue(messageOf(text).startsWith(quoted(text) + " is not a number; "), text);
            }
        }
        assertSameAsParseFloat(matching);
    }

    @Test
    @Timeout(value = 20, unit = TimeUnit.SECONDS)
    void longTokensTakeLinearTime() {
        // A regular expression that backtracks took a minute over the first of these.
        String digits = "7".repeat(100_000);
        for (String token : new String[] {digits + ";", digits + "." + digits + "e", "1" + digits + "x",
            "1e" + digits + "x", "0." + "0".repeat(1_000_000) + "1", "1" + "0".repeat(900_000)}) {
            long started = System.nanoTime();
            for (int i = 0; i < 5; i++) messageOf(token);
            assertTrue(System.nanoTime() - started < TimeUnit.SECONDS.toNanos(10), "too slow for a token of "
                    + token.length() + " characters");
        }
        assertTrue(messageOf(digits + ";").startsWith("'" + "7".repeat(40) + "...' is not a number; "));
        assertEquals("'1" + "0".repeat(39) + "...' is beyond the range of a sample (about 3.4e38)",
                messageOf("1" + "0".repeat(900_000)));
        assertEquals("the numbers end after 1; expected 1200", messageOf("0." + "0".repeat(44) + "1"));
        assertEquals(Float.floatToRawIntBits(1e-45f), bitsOf(List.of("0." + "0".repeat(44) + "1"))[0]);
    }

    /** A token as messages show it: quoted, cut after 40 characters. */
    private static String quoted(String token) {
        return "'" + (token.length() > 40 ? token.substring(0, 40) + "..." : token) + "'";
    }
}
