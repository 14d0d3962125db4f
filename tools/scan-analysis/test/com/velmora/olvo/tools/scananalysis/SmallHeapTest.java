package com.velmora.olvo.tools.scananalysis;

import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.example;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.Run;
import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * Batches many times larger than the window in flight run in a 64 MB heap, from a pipe and from a
 * NumPy file, with the output they give without the limit. Tagged: each runs the tool in a JVM of
 * its own, which CTest starts beside the other tests.
 */
@Tag("heap")
class SmallHeapTest {
    static final int ROWS = 20_000;
    static final List<String> SMALL_HEAP = List.of("-Xmx64m");

    /** Each example's CSV rows without their label, which starts every row. */
    static List<List<String>> exampleRows = new ArrayList<>();

    @TempDir
    Path dir;

    @BeforeAll
    static void analyseTheExamplesOnce() {
        for (String name : ScanAnalysisCliTest.EXAMPLES) {
            String file = example(name);
            List<String> rows = new ArrayList<>();
            for (String line : ScanAnalysisCliTest.run("analyze", "--csv", "-q", file).outLines().subList(1, 6)) {
                rows.add(line.substring(file.length()));
            }
            exampleRows.add(rows);
        }
    }

    /** The CSV rows of {@link #ROWS} scans that cycle through the examples, named LABEL:1 … */
    static List<String> expectedCsv(String label) {
        List<String> lines = new ArrayList<>();
        for (int row = 1; row <= ROWS; row++) {
            for (String rest : exampleRows.get((row - 1) % exampleRows.size())) lines.add(label + ":" + row + rest);
        }
        return lines;
    }

    static void feedRows(OutputStream stdin) throws IOException {
        List<byte[]> scans = new ArrayList<>();
        for (String name : ScanAnalysisCliTest.EXAMPLES) {
            scans.add((String.join(",", InputReaderTest.samplesText(example(name))) + "\n").getBytes(StandardCharsets.UTF_8));
        }
        OutputStream out = new BufferedOutputStream(stdin, 1 << 16);
        for (int row = 0; row < ROWS; row++) out.write(scans.get(row % scans.size()));
        out.flush();
    }

    @Test
    @Timeout(value = 240, unit = TimeUnit.SECONDS)
    void rowsPipedIntoStandardInput() throws IOException, InterruptedException {
        Run csv = ChildTool.run(dir, SmallHeapTest::feedRows, SMALL_HEAP, List.of("analyze", "--rows", "--csv", "-q", "-j", "2", "-"));
        assertEquals(0, csv.status(), csv.err());
        List<String> expected = expectedCsv("<stdin>");
        List<String> lines = csv.outLines();
        assertEquals(expected, lines.subList(1, lines.size()));

        // The aligned table, which waits for its widest row.
        Run table = ChildTool.run(dir, SmallHeapTest::feedRows, SMALL_HEAP, List.of("analyze", "--rows", "-q", "-j", "2", "-"));
        assertEquals(0, table.status(), table.err());
        List<String[]> cells = new ArrayList<>();
        for (String line : expected) cells.add(line.split(","));
        assertEquals(OutputFormatTest.referenceTable(AnalyzeCommand.COLUMNS, cells), table.out());
    }

    @Test
    @Timeout(value = 240, unit = TimeUnit.SECONDS)
    void aNumPyFileFarLargerThanTheHeap() throws IOException, InterruptedException {
        Path npy = dir.resolve("scans.npy");
        String dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + ROWS + ", " + ScanGeometry.SAMPLES + "), }";
        String header = dict + " ".repeat(63 - (10 + dict.length()) % 64) + "\n";
        List<ByteBuffer> scans = new ArrayList<>();
        for (String name : ScanAnalysisCliTest.EXAMPLES) {
            ByteBuffer scan = ByteBuffer.allocate(ScanGeometry.SAMPLES * Float.BYTES).order(ByteOrder.LITTLE_ENDIAN);
            for (float sample : ScanAnalysisCliTest.samplesOf(example(name))) scan.putFloat(sample);
            scans.add(scan);
        }
        try (OutputStream out = new BufferedOutputStream(Files.newOutputStream(npy), 1 << 16)) {
            out.write(new byte[] {(byte) 0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, (byte) header.length(), (byte) (header.length() >> 8)});
            out.write(header.getBytes(StandardCharsets.ISO_8859_1));
            for (int row = 0; row < ROWS; row++) out.write(scans.get(row % scans.size()).array());
        }
        Run run = ChildTool.run(dir, null, SMALL_HEAP, List.of("analyze", "--csv", "-q", "-j", "2", npy.toString()));
        assertEquals(0, run.status(), run.err());
        List<String> lines = run.outLines();
        assertEquals(expectedCsv(npy.toString()), lines.subList(1, lines.size()));
    }
}
