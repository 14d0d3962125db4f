package com.velmora.olvo.batch;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.velmora.olvo.testsupport.SameResults;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/**
 * ScanChunks, a chunk of a stored-scan file in and its scans' results out in one call: the results
 * bit for bit those of the single-scan methods, the refused lines in their places, and its refusals
 * of bad arguments.
 */
class ScanChunksTest {
    static final List<float[]> SCANS = ScanBatchTest.SCANS;

    /** The scans as raw little-endian '<f4' .npy rows. */
    static byte[] npyRows(List<float[]> scans) {
        ByteBuffer raw = ByteBuffer.allocate(scans.size() * ScanBatch.SAMPLES * Float.BYTES).order(ByteOrder.LITTLE_ENDIAN);
        for (float[] scan : scans) for (float sample : scan) raw.putFloat(sample);
        return raw.array();
    }

    /** The scans with finite samples only, as lines of text, each sample in its shortest text. */
    static List<float[]> finite(List<float[]> scans) {
        List<float[]> finite = new ArrayList<>();
        for (float[] scan : scans) {
            boolean all = true;
            for (float sample : scan) all &= Float.isFinite(sample);
            if (all) finite.add(scan);
        }
        return finite;
    }

    static String line(float[] scan) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < scan.length; i++) text.append(i > 0 ? "," : "").append(scan[i]);
        return text.append('\n').toString();
    }

    static void assertSameAsAlgoProcess(List<float[]> scans, ScanChunks.Chunk chunk) {
        assertEquals(scans.size(), chunk.analyses.count);
        for (int i = 0; i < scans.size(); i++) {
            assertNull(SameResults.difference(
                    ScanResultAnalysisAlgo.algoProcess(scans.get(i)), chunk.analyses, i), "scan " + i);
        }
    }

    @Test
    void npyRowsGiveWhatAlgoProcessGivesBitForBit() {
        byte[] raw = npyRows(SCANS);
        ScanChunks.Chunk chunk = ScanChunks.npyRows(raw, raw.length, false, 1, ScanChunks.Task.ANALYSE);
        assertSameAsAlgoProcess(SCANS, chunk);
        assertEquals(0, chunk.failureLines.length);
        for (int i = 0; i < SCANS.size(); i++) assertEquals(1 + i, chunk.lines[i]);
    }

    @Test
    void adviceOfEachScanIsThatOfTheSingleScanMethod() {
        byte[] raw = npyRows(SCANS);
        for (boolean tScan : new boolean[] {false, true}) {
            ScanChunks.Chunk chunk = ScanChunks.npyRows(raw, raw.length, false, 1, ScanChunks.Task.advise(tScan, 40, 3500, 3000));
            for (int i = 0; i < SCANS.size(); i++) {
                OptAlgoPreProcessResult expected = tScan
                        ? ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(SCANS.get(i), 40, 3500, 3000)
                        : ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(SCANS.get(i), 40, 3500, 3000);
                assertNull(SameResults.difference(expected, chunk.advices, i), "scan " + i);
            }
        }
    }

    @Test
    void textRowsAreAnalysedAndBadLinesKeepTheirPlaces() {
        List<float[]> scans = finite(SCANS).subList(0, 6);
        String text = "# scans\n" + line(scans.get(0)) + line(scans.get(1)) + "1 2 x\n\n" + line(scans.get(2))
                + "1,,2\r\n" + line(scans.get(3)) + line(scans.get(4)) + line(scans.get(5)).strip();
        byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
        ScanChunks.Chunk chunk = ScanChunks.rows(bytes, bytes.length, 10, false, ScanChunks.Task.ANALYSE);
        assertSameAsAlgoProcess(scans, chunk);
        assertArrayEquals(new long[] {11, 12, 15, 17, 18, 19}, chunk.lines);
        assertArrayEquals(new long[] {13, 16}, chunk.failureLines);
        assertArrayEquals(new String[] {"this row holds 3 numbers; expected 1200", "a comma without a number before it"},
                chunk.failureMessages);
        ScanChunks.Chunk overlong = ScanChunks.rows(new byte[] {'\n'}, 1, 7, true, ScanChunks.Task.ANALYSE);
        assertArrayEquals(new long[] {7}, overlong.failureLines);
        assertEquals(0, overlong.lines.length);
    }

    @Test
    void aWholeTextScanIsTakenChunkByChunk() {
        float[] scan = finite(SCANS).get(0);
        String text = line(scan).replace(',', '\n');
        int cut = text.lastIndexOf('\n', text.length() / 2) + 1;
        byte[] first = text.substring(0, cut).getBytes(StandardCharsets.UTF_8);
        byte[] rest = text.substring(cut).getBytes(StandardCharsets.UTF_8);
        ScanChunks.WholeText whole = new ScanChunks.WholeText();
        assertNull(whole.add(first, first.length, 1, false, false, ScanChunks.Task.ANALYSE));
        long secondLine = 1 + text.substring(0, cut).chars().filter(c -> c == '\n').count();
        ScanChunks.Chunk chunk = whole.add(rest, rest.length, secondLine, false, true, ScanChunks.Task.ANALYSE);
        assertSameAsAlgoProcess(List.of(scan), chunk);
        assertArrayEquals(new long[] {0}, chunk.lines);
        assertThrows(IllegalStateException.class, () -> whole.add(rest, 0, 1, false, true, ScanChunks.Task.ANALYSE));
    }

    @Test
    void npyHeadersAreReadOrRefusedWithTheReason() {
        String dict = "{'descr': '<f8', 'fortran_order': False, 'shape': (3, 1200), }";
        byte[] header = ("\u0093NUMPY\u0001\u0000" + (char) dict.length() + "\u0000" + dict).getBytes(StandardCharsets.ISO_8859_1);
        ScanChunks.NpyHeader read = ScanChunks.npyHeader(header, header.length, -1);
        assertNull(read.problem);
        assertEquals("shape (3, 1200) of '<f8' values", read.layout);
        assertEquals(true, read.doubles);
        assertEquals(3, read.rows);
        assertEquals(header.length, read.dataOffset);
        assertEquals("the file holds " + header.length + " bytes, but a NumPy file of shape (3, 1200) of '<f8' values holds "
                + (header.length + 3 * 9600) + " (it is cut short)", ScanChunks.npyHeader(header, header.length, header.length).problem);
        ScanChunks.NpyHeader refused = ScanChunks.npyHeader(new byte[] {1, 2, 3}, 3, 3);
        assertEquals("not a NumPy .npy file (it does not start with \\x93NUMPY)", refused.problem);
        assertNull(refused.layout);
    }

    @Test
    void badArgumentsAreRefusedBeforeAnyWork() {
        byte[] bytes = new byte[10];
        assertThrows(NullPointerException.class, () -> ScanChunks.rows(null, 0, 1, false, ScanChunks.Task.ANALYSE));
        assertThrows(IllegalArgumentException.class, () -> ScanChunks.rows(bytes, 11, 1, false, ScanChunks.Task.ANALYSE));
        assertThrows(IllegalArgumentException.class, () -> ScanChunks.rows(bytes, -1, 1, false, ScanChunks.Task.ANALYSE));
        assertThrows(IllegalArgumentException.class, () -> ScanChunks.rows(bytes, 10, -1, false, ScanChunks.Task.ANALYSE));
        assertThrows(IllegalArgumentException.class, () -> ScanChunks.npyRows(new byte[4801], 4801, false, 1,
                ScanChunks.Task.ANALYSE));
        assertThrows(IllegalArgumentException.class, () -> ScanChunks.npyHeader(bytes, 11, -1));
    }

    @Test
    void severalThreadsReadChunksAtOnce() throws Exception {
        byte[] raw = npyRows(SCANS);
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            List<Future<ScanChunks.Chunk>> chunks = new ArrayList<>();
            for (int i = 0; i < 16; i++) {
                chunks.add(pool.submit(() -> ScanChunks.npyRows(raw, raw.length, false, 1, ScanChunks.Task.ANALYSE)));
            }
            for (Future<ScanChunks.Chunk> chunk : chunks) assertSameAsAlgoProcess(SCANS, chunk.get());
        } finally {
            pool.shutdownNow();
        }
    }
}
