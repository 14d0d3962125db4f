package com.velmora.olvo.batch;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.SameResults;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * ScanRows, a file of rows or a .npy file read by the native row pipeline into reused buffers:
 * the lines, refusals and bits (against algoProcess and the advice methods) whether the file is
 * opened by name or fed in small blocks, on any threads, in pieces as small as the buffers hold;
 * a .npy file's refusals in their place; and its refusals of bad arguments.
 */
class ScanRowsTest {
    @TempDir
    Path dir;

    static final List<float[]> SCANS = finite(ScanBatchTest.SCANS).subList(0, 6);
    // Comments, an empty line, bad rows, CRLF and a last line without its end; with a BOM in TEXT.
    static final byte[] ROWS = ("# scans\n" + line(SCANS.get(0)) + line(SCANS.get(1)) + "1 2 x\n\n" + line(SCANS.get(2))
            + "1,,2\r\n" + line(SCANS.get(3)) + line(SCANS.get(4)).replace("\n", "\r\n") + line(SCANS.get(5)).strip())
            .getBytes(StandardCharsets.UTF_8);
    static final byte[] TEXT = ("\uFEFF" + new String(ROWS, StandardCharsets.UTF_8)).getBytes(StandardCharsets.UTF_8);
    static final long[] SCAN_LINES = {2, 3, 6, 8, 9, 10};
    static final long[] FAILURE_LINES = {4, 7};
    static final String[] FAILURE_MESSAGES = {"this row holds 3 numbers; expected 1200", "a comma without a number before it"};

    /** The scans with finite samples only. */
    static List<float[]> finite(List<float[]> scans) {
        List<float[]> finite = new ArrayList<>();
        for (float[] scan : scans) {
            boolean all = true;
            for (float sample : scan) all &= Float.isFinite(sample);
            if (all) finite.add(scan);
        }
        return finite;
    }

    /** A scan as a line of text, each sample in its shortest text. */
    static String line(float[] scan) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < scan.length; i++) text.append(i > 0 ? "," : "").append(scan[i]);
        return text.append('\n').toString();
    }

    /** The scans as a version 1.0 .npy file of '<f4' rows, shape (N, 1200). */
    static byte[] npy(List<float[]> scans) {
        String dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + scans.size() + ", 1200), }";
        String header = dict + " ".repeat(63 - (10 + dict.length()) % 64) + "\n";
        ByteBuffer file = ByteBuffer.allocate(10 + header.length() + scans.size() * 4800).order(ByteOrder.LITTLE_ENDIAN);
        file.put(new byte[] {(byte) 0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0}).putShort((short) header.length());
        file.put(header.getBytes(StandardCharsets.ISO_8859_1));
        for (float[] scan : scans) for (float sample : scan) file.putFloat(sample);
        return file.array();
    }

    /** What a reader gave, piece by piece. */
    record Read(List<Long> lines, List<Long> failureLines, List<String> messages) {
        long[] scanLines() {
            return lines.stream().mapToLong(Long::longValue).toArray();
        }
    }

    /** Takes every piece, each scan's results checked bit for bit against those of the single-scan methods. */
    static Read readAll(ScanRows reader, ScanChunks.Task task, List<float[]> scans) throws Exception {
        ScanRows.Buffers buffers = ScanRows.Buffers.allocate(task, 2, 1, 4096);
        Read read = new Read(new ArrayList<>(), new ArrayList<>(), new ArrayList<>());
        for (ScanChunks.Chunk piece = reader.next(buffers); piece != null; piece = reader.next(buffers)) {
            assertTrue(piece.lines.length <= 2 && piece.failureLines.length <= 1);
            for (int i = 0; i < piece.lines.length; i++) {
                float[] scan = scans.get(read.lines.size());
                if (task == ScanChunks.Task.ANALYSE) {
                    assertNull(SameResults.difference(ScanResultAnalysisAlgo.algoProcess(scan), piece.analyses, i),
                            "scan " + read.lines.size());
                } else {
                    OptAlgoPreProcessResult expected = ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(scan, 40, 3500, 3000);
                    assertNull(SameResults.difference(expected, piece.advices, i), "scan " + read.lines.size());
                }
                read.lines.add(piece.lines[i]);
            }
            for (long line : piece.failureLines) read.failureLines.add(line);
            read.messages.addAll(Arrays.asList(piece.failureMessages));
        }
        return read;
    }

    /** The reader fed {@code bytes} in blocks of {@code block} bytes from a thread of its own, read to its end. */
    static Read fedInBlocks(ScanRows reader, byte[] bytes, int block, ScanChunks.Task task, List<float[]> scans)
            throws Exception {
        Thread feeder = new Thread(() -> {
            for (int at = 0; at < bytes.length; at += block) {
                assertTrue(reader.feed(Arrays.copyOfRange(bytes, at, Math.min(bytes.length, at + block)),
                        Math.min(block, bytes.length - at)));
            }
            assertTrue(reader.feed(null, -1));
        });
        feeder.start();
        Read read = readAll(reader, task, scans);
        feeder.join();
        return read;
    }

    static void assertRowsRead(Read read) {
        assertArrayEquals(SCAN_LINES, read.scanLines());
        assertEquals(List.of(FAILURE_LINES[0], FAILURE_LINES[1]), read.failureLines());
        assertEquals(List.of(FAILURE_MESSAGES), read.messages());
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void aFileOpenedOrFedInSmallBlocksReadsTheSameOnAnyThreads() throws Exception {
        Path file = dir.resolve("rows.csv");
        Files.write(file, TEXT);
        for (int threads : new int[] {1, 3}) {
            try (ScanRows reader = ScanRows.open(file, ScanChunks.Task.ANALYSE, threads)) {
                assertRowsRead(readAll(reader, ScanChunks.Task.ANALYSE, SCANS));
            }
            // Blocks of 7 bytes cut inside the BOM, numbers and CRLFs.
            try (ScanRows reader = ScanRows.openStream(ScanChunks.Task.ANALYSE, threads)) {
                assertRowsRead(fedInBlocks(reader, TEXT, 7, ScanChunks.Task.ANALYSE, SCANS));
            }
        }
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void anNpyFileGivesEachRowsResultsByNameOrFedOnAnyThreads() throws Exception {
        List<float[]> scans = ScanBatchTest.SCANS;
        byte[] bytes = npy(scans);
        Path file = dir.resolve("scans.npy");
        Files.write(file, bytes);
        long[] rows = new long[scans.size()];
        Arrays.setAll(rows, i -> i + 1);
        ScanChunks.Task advise = ScanChunks.Task.advise(true, 40, 3500, 3000);
        for (int threads : new int[] {1, 3}) {
            for (ScanChunks.Task task : List.of(ScanChunks.Task.ANALYSE, advise)) {
                try (ScanRows reader = ScanRows.openNpy(file, task, threads)) {
                    Read read = readAll(reader, task, scans);
                    assertArrayEquals(rows, read.scanLines());
                    assertEquals(List.of(), read.failureLines());
                }
            }
            try (ScanRows reader = ScanRows.openNpyStream(ScanChunks.Task.ANALYSE, threads)) {
                assertArrayEquals(rows, fedInBlocks(reader, bytes, 4093, ScanChunks.Task.ANALYSE, scans).scanLines());
            }
        }
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void anNpyFileIsRefusedOnLineZeroBeforeItsRowsOrAfterThoseOfAStream() throws Exception {
        byte[] whole = npy(SCANS);
        byte[] cut = Arrays.copyOf(whole, whole.length - 4800 - 100);
        String cutShort = "the file holds " + cut.length + " bytes, but a NumPy file of shape (6, 1200) of '<f4' values holds "
                + whole.length + " (it is cut short)";
        Path file = dir.resolve("cut.npy");
        Files.write(file, cut);
        try (ScanRows reader = ScanRows.openNpy(file, ScanChunks.Task.ANALYSE, 2)) {
            Read read = readAll(reader, ScanChunks.Task.ANALYSE, SCANS);
            assertEquals(List.of(), read.lines());
            assertEquals(List.of(0L), read.failureLines());
            assertEquals(List.of(cutShort), read.messages());
        }
        try (ScanRows reader = ScanRows.openNpyStream(ScanChunks.Task.ANALYSE, 2)) {
            Read read = fedInBlocks(reader, cut, 1000, ScanChunks.Task.ANALYSE, SCANS);
            assertArrayEquals(new long[] {1, 2, 3, 4}, read.scanLines());
            assertEquals(List.of(0L), read.failureLines());
            assertEquals(List.of(cutShort), read.messages());
        }
        Files.write(file, new byte[] {1, 2, 3});
        try (ScanRows reader = ScanRows.openNpy(file, ScanChunks.Task.ANALYSE, 1)) {
            assertEquals(List.of("not a NumPy .npy file (it does not start with \\x93NUMPY)"),
                    readAll(reader, ScanChunks.Task.ANALYSE, SCANS).messages());
        }
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void closingStopsAFeedThatWaitsAndTheReaderRefusesMore() throws Exception {
        ScanRows reader = ScanRows.openStream(ScanChunks.Task.ANALYSE, 2);
        byte[] block = TEXT.clone();
        Thread feeder = new Thread(() -> {
            while (reader.feed(block, block.length)) {}  // never ends until closed: nobody takes the rows
        });
        feeder.start();
        reader.close();
        feeder.join();
        assertFalse(reader.feed(block, 1));
        ScanRows.Buffers buffers = ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4096);
        assertThrows(IllegalStateException.class, () -> reader.next(buffers));
        reader.close();
    }

    @Test
    void badArgumentsAreRefused() throws IOException {
        for (boolean npy : new boolean[] {false, true}) {
            Path missing = dir.resolve(npy ? "missing.npy" : "missing.csv");
            IOException failure = assertThrows(IOException.class, () -> {
                try (ScanRows reader = npy ? ScanRows.openNpy(missing, ScanChunks.Task.ANALYSE, 1)
                        : ScanRows.open(missing, ScanChunks.Task.ANALYSE, 1)) {
                    reader.bytesRead();
                }
            });
            assertEquals("No such file or directory", failure.getMessage());
        }
        assertThrows(IllegalArgumentException.class, () -> ScanRows.openStream(ScanChunks.Task.ANALYSE, 0));
        assertThrows(IllegalArgumentException.class, () -> ScanRows.openNpyStream(ScanChunks.Task.ANALYSE, 0));
        assertThrows(IllegalArgumentException.class,
                () -> ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4095));
        try (ScanRows reader = ScanRows.openStream(ScanChunks.Task.ANALYSE, 1)) {
            assertThrows(IndexOutOfBoundsException.class, () -> reader.feed(new byte[4], 5));
            ScanRows.Buffers samples = ScanRows.Buffers.allocate(ScanChunks.Task.SAMPLES, 1, 1, 4096);
            assertThrows(IllegalArgumentException.class, () -> reader.next(samples));
        }
    }
}
