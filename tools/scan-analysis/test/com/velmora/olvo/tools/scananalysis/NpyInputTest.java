package com.velmora.olvo.tools.scananalysis;

import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.Run;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/** NumPy files, written by NumPy itself (make-npy-fixtures.py), against the same scans as text. */
class NpyInputTest {
    @TempDir
    Path dir;

    static String fixture(String name) {
        String folder = System.getenv("SCAN_ANALYSIS_NPY_FIXTURES");
        assertTrue(folder != null && Files.isDirectory(Path.of(folder)),
                "SCAN_ANALYSIS_NPY_FIXTURES must name the folder make-npy-fixtures.py wrote (the CTest test sets it)");
        return Path.of(folder, name).toString();
    }

    /** The output with each scan's label replaced by {@code label}:N or {@code label}. */
    static String relabelled(String output, String file, String label) {
        return output.replace(file, label);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({"scans.npy", "scans-f8.npy", "version-2.npy", "version-3.npy"})
    void rowsOfAnArrayGiveTheResultsOfTheSameRowsAsText(String name) {
        String text = fixture("scans.csv");
        for (String format : List.of("--csv", "--json")) {
            Run npy = run("analyze", "-q", format, fixture(name));
            assertEquals(0, npy.status(), npy.err());
            Run rows = run("analyze", "-q", format, "--rows", text);
            assertEquals(relabelled(rows.out(), text, "S"), relabelled(npy.out(), fixture(name), "S"));
        }
        Run advice = run("advise", "-q", "--csv", "--variant", "f", "--gain", "40", "--threshold", "3500",
                "--target", "3000", fixture(name));
        Run textAdvice = run("advise", "-q", "--csv", "--variant", "f", "--gain", "40", "--threshold", "3500",
                "--target", "3000", "--rows", text);
        assertEquals(relabelled(textAdvice.out(), text, "S"), relabelled(advice.out(), fixture(name), "S"));
        assertEquals(1 + 7 * ScanGeometry.WINDOWS, run("analyze", "-q", "--csv", fixture(name)).outLines().size());
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({"scan.npy", "scan-f8.npy"})
    void aOneDimensionalArrayIsOneScanNamedByItsFile(String name) {
        String text = fixture("scan.txt");
        Run npy = run("analyze", "-q", "--csv", fixture(name));
        assertEquals(0, npy.status(), npy.err());
        assertEquals(relabelled(run("analyze", "-q", "--csv", text).out(), text, "S"),
                relabelled(npy.out(), fixture(name), "S"));
        assertTrue(npy.outLines().get(1).startsWith(fixture(name) + ",40,"), npy.out());
    }

    @Test
    void float64ValuesBecomeFloatsAsJavasCastMakesThem() {
        // NumPy's float32 cast rounds as Java's (float) does: huge values, tiny ones, NaN, infinities.
        Run wide = run("analyze", "-q", "--csv", fixture("rounding-f8.npy"));
        Run narrow = run("analyze", "-q", "--csv", fixture("rounding-f4.npy"));
        assertEquals(0, wide.status(), wide.err());
        assertEquals(relabelled(narrow.out(), fixture("rounding-f4.npy"), "S"),
                relabelled(wide.out(), fixture("rounding-f8.npy"), "S"));
    }

    @Test
    void rowsAreNamedFromOneAndPlotsAreNamedByRow() {
        List<String> lines = run("analyze", "-q", "--csv", fixture("scans.npy")).outLines();
        assertTrue(lines.get(1).startsWith(fixture("scans.npy") + ":1,40,"), lines.get(1));
        assertTrue(lines.get(lines.size() - 1).startsWith(fixture("scans.npy") + ":7,200,"), lines.get(lines.size() - 1));
    }

    static Stream<Arguments> badFiles() {
        return Stream.of(
            Arguments.of("big-endian.npy", "dtype '>f4' is not supported; expected '<f4' or '<f8'"),
            Arguments.of("integers.npy", "dtype '<i4' is not supported"),
            Arguments.of("half-floats.npy", "dtype '<f2' is not supported"),
            Arguments.of("fortran-order.npy", "the array is in Fortran order; expected C order"),
            Arguments.of("short-rows.npy", "shape (7, 1199) is not one of scans; expected (1200,) or (N, 1200)"),
            Arguments.of("one-column.npy", "shape (1200, 1) is not one of scans"),
            Arguments.of("three-dimensions.npy", "shape (2, 3, 1200) is not one of scans"),
            Arguments.of("a-number.npy", "shape () is not one of scans"),
            Arguments.of("cut-short.npy", "the file holds 19318 bytes, but a NumPy file of shape (7, 1200) of '<f4'"
                + " values holds 33728 (it is cut short)"),
            Arguments.of("cut-in-header.npy", "the NumPy header is cut short"),
            Arguments.of("bytes-after.npy", "the file holds 33744 bytes, but a NumPy file of shape (7, 1200) of '<f4'"
                + " values holds 33728"),
            Arguments.of("no-rows.npy", "no scans; the array has shape (0, 1200) of '<f4' values"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badFiles")
    void badFilesAreRefusedWithTheReasonAndTheOthersStillAnalysed(String name, String message) {
        String good = fixture("scan.npy");
        Run run = run("analyze", "--csv", fixture(name), good);
        assertEquals(2, run.status(), run.err());
        assertTrue(run.err().startsWith("scan-analysis: " + fixture(name) + ": " + message), run.err());
        assertEquals(1 + ScanGeometry.WINDOWS, run.outLines().size());
    }

    static Stream<Arguments> craftedHeaders() {
        return Stream.of(
            Arguments.of("NUMPY\1\0".getBytes(StandardCharsets.ISO_8859_1),
                "not a NumPy .npy file (it does not start with \\x93NUMPY)"),
            Arguments.of(header(4, "{'descr': '<f4', 'fortran_order': False, 'shape': (1200,), }"),
                "NumPy format version 4.0 is not supported (1.0, 2.0 and 3.0 are)"),
            Arguments.of(header(1, "{'descr': '<f4', 'fortran_order': False, 'shape': (1200,) "),
                "the NumPy header is damaged: no ',' where one belongs"),
            Arguments.of(header(1, "{'descr': '<f4', 'fortran_order': False}"), "the NumPy header has no 'shape'"),
            Arguments.of(header(1, "{'descr': '<f4', 'fortran_order': False, 'shape': (1200,), 'x': 1}"),
                "the NumPy header is damaged: an unexpected '1'"),
            Arguments.of(header(1, "{'descr': '<f4', 'fortran_order': 0, 'shape': (1200,)}"),
                "the NumPy header is damaged: an unexpected '0'"),
            Arguments.of(header(1, "{'descr': '<f4', 'fortran_order': False, 'shape': (99999999999999999999, 1200)}"),
                "the NumPy header is damaged: a dimension too large"),
            Arguments.of(header(1, "{'descr': '<f4', 'fortran_order': False, 'shape': (4000000000000000, 1200)}"),
                "shape (4000000000000000, 1200) is too large"));
    }

    /** A .npy prefix with {@code dict} as its header and no data. */
    static byte[] header(int major, String dict) {
        byte[] text = (dict + "\n").getBytes(StandardCharsets.ISO_8859_1);
        byte[] prefix = major == 1 ? new byte[] {(byte) 0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, (byte) text.length, 0}
                : new byte[] {(byte) 0x93, 'N', 'U', 'M', 'P', 'Y', (byte) major, 0, (byte) text.length, 0, 0, 0};
        byte[] file = Arrays.copyOf(prefix, prefix.length + text.length);
        System.arraycopy(text, 0, file, prefix.length, text.length);
        return file;
    }

    @ParameterizedTest(name = "{1}")
    @MethodSource("craftedHeaders")
    void damagedHeadersAreRefusedWithTheReason(byte[] content, String message) throws IOException {
        Path file = dir.resolve("crafted.npy");
        Files.write(file, content);
        Run run = run("analyze", "--csv", file.toString());
        assertEquals(2, run.status(), run.err());
        assertTrue(run.err().startsWith("scan-analysis: " + file + ": " + message), run.err());
    }
}
