package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * The tool's readers alone, on one thread: text rows (lines cut into chunks, every row parsed) or a
 * NumPy file (blocks of rows converted), without analysis. Prints the median MB/s of the rounds.
 *   ReaderBench csv|npy FILE ROUNDS
 */
public final class ReaderBench {
    public static void main(String[] args) throws IOException {
        Path file = Path.of(args[1]);
        double[] rates = new double[Integer.parseInt(args[2])];
        long checksum = 0;
        for (int round = 0; round < rates.length; round++) {
            long start = System.nanoTime();
            checksum += args[0].equals("npy") ? readNpy(file) : readRows(file);
            rates[round] = Files.size(file) / ((System.nanoTime() - start) / 1e9) / 1e6;
        }
        Arrays.sort(rates);
        System.out.printf("%.1f%n", rates[rates.length / 2]);
        System.err.println("checksum " + checksum);
    }

    private static long readRows(Path file) throws IOException {
        long rows = 0;
        try (InputStream in = Files.newInputStream(file)) {
            LineChunks chunks = new LineChunks(in, InputReader.CHUNK_BYTES);
            for (LineChunks.Chunk chunk = chunks.next(); chunk != null; chunk = chunks.next()) {
                long line = chunk.firstLine();
                for (int start = 0; start < chunk.length(); line++) {
                    int end = LineChunks.lineEnd(chunk.bytes(), start, chunk.length());
                    try {
                        if (ScanText.row(chunk.bytes(), start, end, line) != null) rows++;
                    } catch (ScanText.BadLine e) {
                        throw new IllegalStateException("the benchmark's input is bad: " + e.getMessage(), e);
                    }
                    start = LineChunks.nextLineStart(chunk.bytes(), end, chunk.length());
                }
            }
        }
        return rows;
    }

    private static long readNpy(Path file) throws IOException {
        long sum = 0;
        try (InputStream in = Files.newInputStream(file)) {
            NpyReader.Header header = NpyReader.readHeader(in);
            byte[] block = new byte[Math.max(1, InputReader.CHUNK_BYTES / header.scanBytes()) * header.scanBytes()];
            for (int read; (read = in.readNBytes(block, 0, block.length)) > 0; ) {
                for (int offset = 0; offset + header.scanBytes() <= read; offset += header.scanBytes()) {
                    sum += (long) NpyReader.scan(block, offset, header.doubles())[7];
                }
            }
        } catch (NpyReader.BadNpy e) {
            throw new IllegalStateException("the benchmark's input is bad: " + e.getMessage(), e);
        }
        return sum;
    }
}
