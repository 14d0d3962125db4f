package com.velmora.olvo.batch;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.SameResults;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import java.io.IOException;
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
 * ScanRows, a file of rows read by the native row pipeline into reused buffers: the same lines,
 * refusals and bits as one ScanChunks.rows call over the whole text, whether the file is opened
 * by name or fed in small blocks, in pieces as small as the buffers hold; and its refusals.
 */
class ScanRowsTest {
    @TempDir
    Path dir;

    static final List<float[]> SCANS = ScanChunksTest.finite(ScanBatchTest.SCANS).subList(0, 6);
    // Comments, an empty line, bad rows, CRLF and a last line without its end; with a BOM in TEXT.
    static final byte[] ROWS = ("# scans\n" + ScanChunksTest.line(SCANS.get(0)) + ScanChunksTest.line(SCANS.get(1))
            + "1 2 x\n\n" + ScanChunksTest.line(SCANS.get(2)) + "1,,2\r\n" + ScanChunksTest.line(SCANS.get(3))
            + ScanChunksTest.line(SCANS.get(4)).replace("\n", "\r\n") + ScanChunksTest.line(SCANS.get(5)).strip())
            .getBytes(StandardCharsets.UTF_8);
    static final byte[] TEXT = ("\uFEFF" + new String(ROWS, StandardCharsets.UTF_8)).getBytes(StandardCharsets.UTF_8);

    /** Takes every piece: the scans' lines, checked bit for bit against algoProcess, and the refusals. */
    static void assertReadsAsOneChunk(ScanRows reader) throws Exception {
        ScanChunks.Chunk whole = ScanChunks.rows(ROWS, ROWS.length, 1, false, ScanChunks.Task.ANALYSE);
        ScanRows.Buffers buffers = ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 2, 1, 4096);
        List<Long> lines = new ArrayList<>();
        List<Long> failureLines = new ArrayList<>();
        List<String> messages = new ArrayList<>();
        for (ScanChunks.Chunk piece = reader.next(buffers); piece != null; piece = reader.next(buffers)) {
            assertTrue(piece.lines.length <= 2 && piece.failureLines.length <= 1);
            for (int i = 0; i < piece.lines.length; i++) {
                assertNull(SameResults.difference(ScanResultAnalysisAlgo.algoProcess(SCANS.get(lines.size())),
                        piece.analyses, i), "scan " + lines.size());
                lines.add(piece.lines[i]);
            }
            for (long line : piece.failureLines) failureLines.add(line);
            messages.addAll(Arrays.asList(piece.failureMessages));
        }
        assertArrayEquals(whole.lines, lines.stream().mapToLong(Long::longValue).toArray());
        assertArrayEquals(whole.failureLines, failureLines.stream().mapToLong(Long::longValue).toArray());
        assertArrayEquals(whole.failureMessages, messages.toArray(String[]::new));
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void aFileOpenedOrFedInSmallBlocksReadsAsOneChunkOnAnyThreads() throws Exception {
        Path file = dir.resolve("rows.csv");
        Files.write(file, TEXT);
        for (int threads : new int[] {1, 3}) {
            try (ScanRows reader = ScanRows.open(file, ScanChunks.Task.ANALYSE, threads)) {
                assertReadsAsOneChunk(reader);
            }
            // Blocks of 7 bytes cut inside the BOM, numbers and CRLFs.
            try (ScanRows reader = ScanRows.openStream(ScanChunks.Task.ANALYSE, threads)) {
                Thread feeder = new Thread(() -> {
                    for (int at = 0; at < TEXT.length; at += 7) {
                        assertTrue(reader.feed(Arrays.copyOfRange(TEXT, at, Math.min(TEXT.length, at + 7)),
                                Math.min(7, TEXT.length - at)));
                    }
                    assertTrue(reader.feed(null, -1));
                });
                feeder.start();
                assertReadsAsOneChunk(reader);
                feeder.join();
            }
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
        IOException missing = assertThrows(IOException.class,
                () -> ScanRows.open(dir.resolve("missing.csv"), ScanChunks.Task.ANALYSE, 1));
        assertEquals("No such file or directory", missing.getMessage());
        assertThrows(IllegalArgumentException.class, () -> ScanRows.openStream(ScanChunks.Task.ANALYSE, 0));
        assertThrows(IllegalArgumentException.class,
                () -> ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4095));
        try (ScanRows reader = ScanRows.openStream(ScanChunks.Task.ANALYSE, 1)) {
            assertThrows(IndexOutOfBoundsException.class, () -> reader.feed(new byte[4], 5));
            ScanRows.Buffers samples = ScanRows.Buffers.allocate(ScanChunks.Task.SAMPLES, 1, 1, 4096);
            assertThrows(IllegalArgumentException.class, () -> reader.next(samples));
        }
    }
}
