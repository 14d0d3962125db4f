package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.tools.scananalysis.ReadScans.Read;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/** The reading side: text scan files, files of rows and standard input, cut into scans and failures. */
class InputReaderTest {
    @TempDir
    Path dir;

    /** The numbers 1 … count joined by {@code separator}. */
    static String numbers(int count, String separator) {
        return numbers(1, count, separator);
    }

    static String numbers(int from, int to, String separator) {
        return IntStream.rangeClosed(from, to).mapToObj(Integer::toString).collect(Collectors.joining(separator));
    }

    /** The number tokens of a scan file as they are written in it, read here without the tool's reader. */
    static List<String> samplesText(String file) throws IOException {
        List<String> tokens = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of(file))) {
            String content = line.replaceAll("#.*", "").trim();
            if (!content.isEmpty()) tokens.addAll(List.of(content.split("[\\s,]+")));
        }
        return tokens;
    }

    static float[] oneToN() {
        float[] expected = new float[ScanGeometry.SAMPLES];
        for (int i = 0; i < expected.length; i++) expected[i] = i + 1;
        return expected;
    }

    List<Read> read(byte[] content, boolean rows) throws IOException {
        Path file = dir.resolve("scan.txt");
        Files.write(file, content);
        return ReadScans.read(file.toString(), rows);
    }

    List<Read> read(String content, boolean rows) throws IOException {
        return read(content.getBytes(StandardCharsets.UTF_8), rows);
    }

    String failureOf(String content, boolean rows) throws IOException {
        List<Read> reads = read(content, rows);
        assertEquals(1, reads.size());
        assertFalse(reads.get(0).ok(), "expected a failure");
        assertEquals(Failure.Kind.BAD_INPUT, reads.get(0).failure().kind());
        return reads.get(0).failure().message().replace(dir.resolve("scan.txt").toString(), "scan.txt");
    }

    static Stream<Arguments> layoutsOfOneScan() {
        return Stream.of(
            Arguments.of("one per line", numbers(1200, "\n")),
            Arguments.of("spaces and tabs", numbers(1200, " \t ")),
            Arguments.of("commas without spaces", numbers(1200, ",")),
            Arguments.of("commas and spaces", numbers(1200, ", ")),
            Arguments.of("CRLF line ends and a trailing comma per line", numbers(1200, ",\r\n")),
            Arguments.of("CR line ends", numbers(1200, "\r")),
            Arguments.of("comments and blank lines",
                "# header\n\n" + numbers(600, " ") + "  # the first half\n#\n" + numbers(601, 1200, " ")
                    + "\n# end, with 1,2,3 in a comment\n"),
            Arguments.of("a final line without a new line", numbers(1200, "\n").trim()),
            Arguments.of("a UTF-8 byte-order mark", "\uFEFF" + numbers(1200, "\n")),
            Arguments.of("white space that is not ASCII around the commas", numbers(1200, "\u2003,\u3000")),
            Arguments.of("more than a chunk, mostly comments",
                ("#" + "c".repeat(999) + "\n").repeat(600) + numbers(1200, "\n")));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("layoutsOfOneScan")
    void readsOneScanInEveryLayout(String layout, String content) throws IOException {
        List<Read> reads = read(content, false);
        assertEquals(1, reads.size());
        assertTrue(reads.get(0).ok(), () -> reads.get(0).failure().message());
        assertArrayEquals(oneToN(), reads.get(0).scan().samples());
        assertEquals("scan", reads.get(0).scan().stem());
        assertFalse(reads.get(0).scan().ofSeveral());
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
        List<Read> reads = read(token + " " + numbers(1199, " "), false);
        assertTrue(reads.get(0).ok(), () -> reads.get(0).failure().message());
        assertEquals(expected, reads.get(0).scan().samples()[0]);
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
            Arguments.of("an empty value after a bad number", "x,,3\n" + numbers(1197, ","),
                "scan.txt:1: a comma without a number before it"),
            Arguments.of("a comma opening a line", "1,2\n,3\n" + numbers(1197, ","),
                "scan.txt:2: a comma without a number before it"),
            Arguments.of("an empty file", "", "scan.txt: no numbers; expected 1200"),
            Arguments.of("only comments", "# 1 2 3\n\n#\n", "scan.txt: no numbers; expected 1200"),
            Arguments.of("a long token", "x".repeat(100), "scan.txt:1: '" + "x".repeat(40) + "...' is not a number"),
            Arguments.of("a control character", "1\u00072 " + numbers(1199, " "), "scan.txt:1: '1?2' is not a number"),
            Arguments.of("white space that is not ASCII inside a field", "1\u20032 " + numbers(1199, " "),
                "scan.txt:1: '1\u20032' is not a number"),
            Arguments.of("a byte-order mark that is not at the start", "1 \uFEFF2 " + numbers(1198, " "),
                "scan.txt:1: '\uFEFF2' is not a number"),
            Arguments.of("a line longer than 1 MB", numbers(600, " ") + "\n" + "1 ".repeat(600_000) + "\n"
                + numbers(600, " "), "scan.txt:2: the line is longer than 1048576 bytes"),
            Arguments.of("a file of one endless line", "0".repeat(3 << 20),
                "scan.txt:1: the line is longer than 1048576 bytes"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badScanFiles")
    void refusesBadScanFilesNamingFileAndLine(String what, String content, String expectedStart) throws IOException {
        String message = failureOf(content, false);
        assertTrue(message.startsWith(expectedStart), () -> "message: " + message);
    }

    @Test
    void bytesThatAreNotUtf8AreNamedAsTheReplacementCharacter() throws IOException {
        byte[] content = ("1 2 \u00e9x " + numbers(1197, " ")).getBytes(StandardCharsets.ISO_8859_1);
        String message = failureOf(new String(content, StandardCharsets.ISO_8859_1), false);
        assertTrue(message.startsWith("scan.txt:1: '\u00e9x' is not a number"), message);
        List<Read> reads = read(content, false);
        assertEquals(dir.resolve("scan.txt") + ":1: '\uFFFDx' is not a number; " + "expected 1200 numbers separated by white space, commas or new lines",
                reads.get(0).failure().message());
    }

    @Test
    void rowsAreScansInFileOrderAndABadRowFailsAlone() throws IOException {
        String content = "# three scans\n"
            + numbers(1200, ",") + "\n"
            + "\n"
            + numbers(1199, ",") + "\n"
            + numbers(1200, ", ") + "  # with a comment\n"
            + numbers(5, ",") + ",x\n";
        List<Read> reads = read(content, true);
        String file = dir.resolve("scan.txt").toString();
        assertEquals(4, reads.size());
        assertEquals(file + ":2", reads.get(0).scan().label());
        assertEquals("scan", reads.get(0).scan().stem());
        assertEquals(2, reads.get(0).scan().row());
        assertArrayEquals(oneToN(), reads.get(0).scan().samples());
        assertEquals(file + ":4: this row holds 1199 numbers; expected 1200", reads.get(1).failure().message());
        assertEquals(file + ":5", reads.get(2).scan().label());
        assertArrayEquals(oneToN(), reads.get(2).scan().samples());
        assertEquals(file + ":6: this row holds 6 numbers; expected 1200", reads.get(3).failure().message());
    }

    @Test
    void aBadNumberInARowIsNamed() throws IOException {
        String row = numbers(1200, ",").replaceFirst(",17,", ",1x,");
        List<Read> reads = read(row + "\n", true);
        assertEquals(dir.resolve("scan.txt") + ":1: '1x' is not a number; expected 1200 numbers per row,"
                + " separated by commas or white space", reads.get(0).failure().message());
    }

    @Test
    void aFileWithoutRowsIsOneFailure() throws IOException {
        assertEquals("scan.txt: no rows; expected one scan of 1200 numbers per row", failureOf("# nothing\n\n", true));
        assertEquals("scan.txt: no rows; expected one scan of 1200 numbers per row", failureOf("", true));
    }

    @Test
    void lineNumbersHoldAcrossChunksWithEveryKindOfLineEnd() throws IOException {
        // Far more than one chunk, with blank lines, comments, CR, LF and CRLF ends: every row must
        // carry the number of its own line, and a bad row the number of its line.
        StringBuilder content = new StringBuilder();
        String[] ends = {"\n", "\r\n", "\r"};
        List<Long> scanLines = new ArrayList<>();
        long line = 1;
        long badLine = -1;
        for (int i = 0; i < 240; i++) {
            String end = ends[i % ends.length];
            if (i % 7 == 3) {
                content.append("# comment ").append(i).append(end);
            } else if (i % 11 == 5) {
                // (a lone \n after a \r would make one CRLF line end with it)
                content.append("\r\n");
            } else if (i == 151) {
                content.append(numbers(1199, ",")).append(",x").append(end);
                badLine = line;
            } else {
                content.append(numbers(1200, ",")).append(end);
                scanLines.add(line);
            }
            line++;
        }
        assertTrue(content.length() > 3 * InputReader.CHUNK_BYTES);
        for (int jobs : new int[] {1, 8}) {
            Path file = dir.resolve("rows-" + jobs + ".csv");
            Files.writeString(file, content);
            List<Read> reads = ReadScans.read(List.of(file.toString()), true, InputStream.nullInputStream(), jobs);
            List<Long> lines = new ArrayList<>();
            for (Read read : reads) {
                if (read.ok()) lines.add(Long.parseLong(read.scan().label().substring(file.toString().length() + 1)));
                else assertEquals(file + ":" + badLine + ": 'x' is not a number; " + "expected 1200 numbers per row, separated by commas or white space",
                        read.failure().message());
            }
            assertEquals(scanLines, lines, "jobs " + jobs);
            assertEquals(scanLines.size() + 1, reads.size());
        }
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void aRowLongerThan1MbFailsAloneAndTheRowsAfterItAreRead() throws IOException {
        String row = numbers(1200, ",");
        for (String end : new String[] {"\n", "\r\n", "\r"}) {
            String content = row + end + "5,".repeat(700_000) + end + row + end;
            List<Read> reads = read(content, true);
            String file = dir.resolve("scan.txt").toString();
            assertEquals(3, reads.size(), end.replace("\r", "CR").replace("\n", "LF"));
            assertEquals(file + ":1", reads.get(0).scan().label());
            assertEquals(file + ":2: " + "the line is longer than 1048576 bytes (1 MB), far more than any scan needs", reads.get(1).failure().message());
            assertEquals(file + ":3", reads.get(2).scan().label());
        }
    }

    @Test
    void missingFilesAndFoldersAreBadInput() {
        Failure missing = ReadScans.read(dir.resolve("missing.txt").toString(), false).get(0).failure();
        assertEquals(dir.resolve("missing.txt") + ": no such file", missing.message());
        assertEquals(Failure.Kind.BAD_INPUT, missing.kind());
        Failure folder = ReadScans.read(dir.toString(), false).get(0).failure();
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
        List<Read> reads = ReadScans.read(List.of("-"), false, stdin, 1);
        assertEquals("<stdin>", reads.get(0).scan().label());
        assertEquals("stdin", reads.get(0).scan().stem());
        assertArrayEquals(oneToN(), reads.get(0).scan().samples());
        assertFalse(closed[0], "standard input was closed");
    }

    @Test
    void aSlowStreamIsReadByteByByteWithTheSameResult() {
        // A pipe can hand over one byte at a time: a line end split from its \n, a byte-order mark
        // in pieces, lines that trickle in.
        String content = "\uFEFF# rows\r\n" + numbers(1200, ",") + "\r\n\r" + numbers(1200, " ") + "\r\n";
        InputStream trickle = new ByteArrayInputStream(content.getBytes(StandardCharsets.UTF_8)) {
            @Override
            public synchronized int read(byte[] buffer, int offset, int length) {
                return super.read(buffer, offset, Math.min(length, 1));
            }

            @Override
            public synchronized int available() {
                return 0;
            }
        };
        List<Read> reads = ReadScans.read(List.of("-"), true, trickle, 2);
        assertEquals(List.of("<stdin>:2", "<stdin>:4"), reads.stream().map(r -> r.scan().label()).toList());
        for (Read read : reads) assertArrayEquals(oneToN(), read.scan().samples());
    }

    @ParameterizedTest(name = "{0} -> {1}")
    @CsvSource({"scan.txt, scan", "a/b/scan.txt, scan", "scan, scan", "x.tar.gz, x.tar", ".hidden, .hidden",
                "dir.d/scan, scan"})
    void stems(String path, String stem) {
        assertEquals(stem, InputReader.stemOf(path));
    }
}
