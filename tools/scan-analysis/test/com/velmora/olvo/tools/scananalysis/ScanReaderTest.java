package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

class ScanReaderTest {
    @TempDir
    Path dir;

    /** The numbers 1 … count joined by {@code separator}. */
    static String numbers(int count, String separator) {
        return numbers(1, count, separator);
    }

    static String numbers(int from, int to, String separator) {
        return IntStream.rangeClosed(from, to).mapToObj(Integer::toString).collect(Collectors.joining(separator));
    }

    static float[] oneToN() {
        float[] expected = new float[ScanReader.SAMPLES];
        for (int i = 0; i < expected.length; i++) expected[i] = i + 1;
        return expected;
    }

    List<Outcome<Scan>> read(String content, boolean rows) throws IOException {
        Path file = dir.resolve("scan.txt");
        Files.writeString(file, content, StandardCharsets.UTF_8);
        return new ScanReader(rows, InputStream.nullInputStream()).read(file.toString());
    }

    String failureOf(String content, boolean rows) throws IOException {
        List<Outcome<Scan>> outcomes = read(content, rows);
        assertEquals(1, outcomes.size());
        assertTrue(!outcomes.get(0).ok(), "expected a failure");
        assertEquals(Failure.Kind.BAD_INPUT, outcomes.get(0).failure().kind());
        return outcomes.get(0).failure().message().replace(dir.resolve("scan.txt").toString(), "scan.txt");
    }

    static Stream<Arguments> layoutsOfOneScan() {
        return Stream.of(
            Arguments.of("one per line", numbers(1200, "\n")),
            Arguments.of("spaces and tabs", numbers(1200, " \t ")),
            Arguments.of("commas without spaces", numbers(1200, ",")),
            Arguments.of("commas and spaces", numbers(1200, ", ")),
            Arguments.of("CRLF line ends and a trailing comma per line", numbers(1200, ",\r\n")),
            Arguments.of("comments and blank lines",
                "# header\n\n" + numbers(600, " ") + "  # the first half\n#\n" + numbers(601, 1200, " ")
                    + "\n# end, with 1,2,3 in a comment\n"),
            Arguments.of("a final line without a new line", numbers(1200, "\n").trim()));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("layoutsOfOneScan")
    void readsOneScanInEveryLayout(String layout, String content) throws IOException {
        List<Outcome<Scan>> outcomes = read(content, false);
        assertEquals(1, outcomes.size());
        assertTrue(outcomes.get(0).ok(), () -> outcomes.get(0).failure().message());
        assertArrayEquals(oneToN(), outcomes.get(0).result().samples());
        assertEquals("scan", outcomes.get(0).result().stem());
    }

    @ParameterizedTest(name = "{0} -> {1}")
    @CsvSource(delimiter = '|', value = {
        "-1.5          | -1.5",
        "+2            | 2",
        ".5            | 0.5",
        "7.            | 7",
        "1e3           | 1000",
        "2.5E-2        | 0.025",
        "3.4028235e38  | 3.4028235e38",
        "1e-50         | 0",
    })
    void readsPlainDecimalNumbers(String token, float expected) throws IOException {
        List<Outcome<Scan>> outcomes = read(token + " " + numbers(1199, " "), false);
        assertTrue(outcomes.get(0).ok(), () -> outcomes.get(0).failure().message());
        assertEquals(expected, outcomes.get(0).result().samples()[0]);
    }

    static Stream<Arguments> badScanFiles() {
        String first600 = numbers(600, " ");
        return Stream.of(
            Arguments.of("1199 numbers", numbers(1199, "\n") + "\n",
                "scan.txt:1199: the numbers end after 1199; expected 1200"),
            Arguments.of("1201 numbers", numbers(1201, "\n"),
                "scan.txt:1201: more than 1200 numbers; a scan file holds exactly 1200 (use --rows"),
            Arguments.of("two rows without --rows", numbers(1200, ",") + "\n" + numbers(1200, ","),
                "scan.txt:2: more than 1200 numbers"),
            Arguments.of("a word", "# comment\n" + first600 + "\nabc " + first600,
                "scan.txt:3: 'abc' is not a number; expected 1200 numbers separated by white space, commas or new lines"),
            Arguments.of("NaN", "NaN " + numbers(1199, " "), "scan.txt:1: 'NaN' is not a number"),
            Arguments.of("Infinity", numbers(1199, " ") + "\nInfinity", "scan.txt:2: 'Infinity' is not a number"),
            Arguments.of("hexadecimal", "0x10 " + numbers(1199, " "), "scan.txt:1: '0x10' is not a number"),
            Arguments.of("a Java float suffix", "1f " + numbers(1199, " "), "scan.txt:1: '1f' is not a number"),
            Arguments.of("a decimal comma glued to a word", "1;2 " + numbers(1199, " "), "scan.txt:1: '1;2' is not a number"),
            Arguments.of("beyond the float range", "\n\n1e39 " + numbers(1199, " "),
                "scan.txt:3: '1e39' is beyond the range of a sample"),
            Arguments.of("an empty value", "1,2,,3\n" + numbers(1197, ","),
                "scan.txt:1: a comma without a number before it"),
            Arguments.of("a comma opening a line", "1,2\n,3\n" + numbers(1197, ","),
                "scan.txt:2: a comma without a number before it"),
            Arguments.of("an empty file", "", "scan.txt: no numbers; expected 1200"),
            Arguments.of("only comments", "# 1 2 3\n\n#\n", "scan.txt: no numbers; expected 1200"),
            Arguments.of("a long token", "x".repeat(100), "scan.txt:1: '" + "x".repeat(40) + "...' is not a number"),
            Arguments.of("a control character", "1\u00072 " + numbers(1199, " "), "scan.txt:1: '1?2' is not a number"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badScanFiles")
    void refusesBadScanFilesNamingFileAndLine(String what, String content, String expectedStart) throws IOException {
        String message = failureOf(content, false);
        assertTrue(message.startsWith(expectedStart), () -> "message: " + message);
    }

    @Test
    void rowsAreScansInFileOrderAndABadRowFailsAlone() throws IOException {
        String content = "# three scans\n"
            + numbers(1200, ",") + "\n"
            + "\n"
            + numbers(1199, ",") + "\n"
            + numbers(1200, ", ") + "  # with a comment\n"
            + numbers(5, ",") + ",x\n";
        List<Outcome<Scan>> outcomes = read(content, true);
        String file = dir.resolve("scan.txt").toString();
        assertEquals(4, outcomes.size());
        assertEquals(file + ":2", outcomes.get(0).result().label());
        assertEquals("scan-2", outcomes.get(0).result().stem());
        assertArrayEquals(oneToN(), outcomes.get(0).result().samples());
        assertEquals(file + ":4: this row holds 1199 numbers; expected 1200", outcomes.get(1).failure().message());
        assertEquals(file + ":5", outcomes.get(2).result().label());
        assertArrayEquals(oneToN(), outcomes.get(2).result().samples());
        assertEquals(file + ":6: this row holds 6 numbers; expected 1200", outcomes.get(3).failure().message());
    }

    @Test
    void aBadNumberInARowIsNamed() throws IOException {
        String row = numbers(1200, ",").replaceFirst(",17,", ",1x,");
        List<Outcome<Scan>> outcomes = read(row + "\n", true);
        assertEquals(dir.resolve("scan.txt") + ":1: '1x' is not a number; expected 1200 numbers per row,"
                + " separated by commas or white space", outcomes.get(0).failure().message());
    }

    @Test
    void aFileWithoutRowsIsOneFailure() throws IOException {
        assertEquals("scan.txt: no rows; expected one scan of 1200 numbers per row", failureOf("# nothing\n\n", true));
    }

    @Test
    void missingFilesAndFoldersAreBadInput() {
        ScanReader reader = new ScanReader(false, InputStream.nullInputStream());
        Failure missing = reader.read(dir.resolve("missing.txt").toString()).get(0).failure();
        assertEquals(dir.resolve("missing.txt") + ": no such file", missing.message());
        assertEquals(Failure.Kind.BAD_INPUT, missing.kind());
        Failure folder = reader.read(dir.toString()).get(0).failure();
        assertEquals(dir + ": is a directory, not a scan file", folder.message());
    }

    @Test
    void readsStandardInputWithoutClosingIt() {
        boolean[] closed = {false};
        InputStream stdin = new ByteArrayInputStream(numbers(1200, "\n").getBytes(StandardCharsets.UTF_8)) {
            @Override
            public void close() {
                closed[0] = true;
            }
        };
        List<Outcome<Scan>> outcomes = new ScanReader(false, stdin).read("-");
        assertEquals("<stdin>", outcomes.get(0).result().label());
        assertEquals("stdin", outcomes.get(0).result().stem());
        assertArrayEquals(oneToN(), outcomes.get(0).result().samples());
        assertTrue(!closed[0], "standard input was closed");
    }

    @ParameterizedTest(name = "{0} -> {1}")
    @CsvSource({"scan.txt, scan", "a/b/scan.txt, scan", "scan, scan", "x.tar.gz, x.tar", ".hidden, .hidden",
                "dir.d/scan, scan"})
    void stems(String path, String stem) {
        assertEquals(stem, ScanReader.stemOf(path));
    }
}
