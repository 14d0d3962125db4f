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
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * ScanFile, the one scan of a text scan file: read by name or fed in blocks that cut its lines,
 * numbers, CRLFs and BOM, its results those of algoProcess bit for bit; its refusals with their
 * lines; several files read at once on several threads; and its refusals of bad arguments.
 */
class ScanFileTest {
    @TempDir
    Path dir;

    static final float[] SCAN = ScanRowsTest.SCANS.get(0);
    // A BOM, a comment, CRLF and CR line ends, a blank line, and a last line without its end.
    static final byte[] TEXT = ("\uFEFF# one scan\r\n" + ScanRowsTest.line(SCAN).replace(",", "\r\n").replaceFirst("\r\n", " ")
            .replaceFirst("\r\n", "\r").replaceFirst("\r\n", "\n\n").strip()).getBytes(StandardCharsets.UTF_8);

    static void assertScanOf(ScanChunks.Chunk chunk) {
        assertArrayEquals(new long[] {0}, chunk.lines);
        assertEquals(0, chunk.failureLines.length);
        assertNull(SameResults.difference(ScanResultAnalysisAlgo.algoProcess(SCAN), chunk.analyses, 0));
    }

    static ScanChunks.Chunk fed(byte[] bytes, int block) {
        try (ScanFile scan = ScanFile.openStream()) {
            for (int at = 0; at < bytes.length; at += block) {
                if (!scan.feed(Arrays.copyOfRange(bytes, at, Math.min(bytes.length, at + block)), Math.min(block, bytes.length - at))) {
                    break;
                }
            }
            return scan.finish(ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4096));
        }
    }

    @Test
    void aScanFileReadByNameOrFedInAnyBlocksGivesItsScansResults() throws IOException {
        Path file = dir.resolve("scan.txt");
        Files.write(file, TEXT);
        assertScanOf(ScanFile.read(file, ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4096)));
        for (int block : new int[] {1, 2, 7, 4093, TEXT.length}) assertScanOf(fed(TEXT, block));
    }

    @Test
    void aRefusedFileGivesItsLineAndMessageAndStopsTakingBytes() throws IOException {
        // The message, or its start.
        record Refusal(String text, long line, String message) {}
        List<Refusal> refusals = List.of(
                new Refusal("1 2\n3 x\n4\n", 2, "'x' is not a number; "),
                new Refusal("# nothing\n\n", 0, "no numbers; expected 1200 separated by white space, commas or new lines"),
                new Refusal("1\n2\r\n\n", 2, "the numbers end after 2; expected 1200"),
                new Refusal("1\n" + "2".repeat((1 << 20) + 1) + "\n3\n", 2,
                        "the line is longer than 1048576 bytes (1 MB), far more than any scan needs"));
        for (Refusal refusal : refusals) {
            byte[] bytes = refusal.text().getBytes(StandardCharsets.UTF_8);
            Path file = dir.resolve("bad.txt");
            Files.write(file, bytes);
            for (ScanChunks.Chunk chunk : List.of(ScanFile.read(file, ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4096)),
                    fed(bytes, 3), fed(bytes, 1 << 16))) {
                assertEquals(0, chunk.lines.length, refusal.text().substring(0, 5));
                assertArrayEquals(new long[] {refusal.line()}, chunk.failureLines);
                assertEquals(1, chunk.failureMessages.length);
                assertTrue(chunk.failureMessages[0].startsWith(refusal.message()), chunk.failureMessages[0]);
            }
        }
        try (ScanFile scan = ScanFile.openStream()) {
            byte[] bad = "x 1\n".getBytes(StandardCharsets.UTF_8);
            assertFalse(scan.feed(bad, bad.length));
            assertFalse(scan.feed(TEXT, TEXT.length));
        }
    }

    @Test
    void severalThreadsReadFilesAtOnce() throws Exception {
        Path file = dir.resolve("scan.txt");
        Files.write(file, TEXT);
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            List<Future<ScanChunks.Chunk>> chunks = new ArrayList<>();
            for (int i = 0; i < 16; i++) {
                chunks.add(pool.submit(() -> ScanFile.read(file, ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4096))));
            }
            for (Future<ScanChunks.Chunk> chunk : chunks) assertScanOf(chunk.get());
        } finally {
            pool.shutdownNow();
        }
    }

    @Test
    void badArgumentsAreRefused() {
        ScanRows.Buffers buffers = ScanRows.Buffers.allocate(ScanChunks.Task.ANALYSE, 1, 1, 4096);
        IOException missing = assertThrows(IOException.class, () -> ScanFile.read(dir.resolve("missing.txt"), buffers));
        assertEquals("No such file or directory", missing.getMessage());
        assertThrows(IOException.class, () -> ScanFile.read(dir, buffers));
        assertThrows(NullPointerException.class, () -> ScanFile.read(null, buffers));
        ScanFile scan = ScanFile.openStream();
        assertThrows(IndexOutOfBoundsException.class, () -> scan.feed(new byte[4], 5));
        scan.finish(buffers);
        assertThrows(IllegalStateException.class, () -> scan.finish(buffers));
        scan.close();
        assertThrows(IllegalStateException.class, () -> scan.feed(new byte[1], 1));
    }
}
