package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.SequenceInputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * The tool's readers alone, on one thread: text rows (lines cut into chunks, every row parsed) or a
 * NumPy file (blocks of rows converted), through the native reader and without analysis. Prints
 * the median MB/s of the rounds.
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
            for (LineChunks.Lines chunk = chunks.next(); chunk != null; chunk = chunks.next()) {
                ScanChunks.Chunk read = ScanChunks.rows(chunk.bytes(), chunk.length(), chunk.firstLine(), chunk.overlong(),
                        ScanChunks.Task.SAMPLES);
                if (read.failureLines.length > 0) {
                    throw new IllegalStateException("the benchmark's input is bad: " + read.failureMessages[0]);
                }
                rows += read.lines.length;
            }
        }
        return rows;
    }

    private static long readNpy(Path file) throws IOException {
        long sum = 0;
        try (InputStream in = Files.newInputStream(file)) {
            byte[] prefix = in.readNBytes((int) Math.min(ScanGeometry.NPY_HEADER_READ_BYTES, Files.size(file)));
            ScanChunks.NpyHeader header = ScanChunks.npyHeader(prefix, prefix.length, Files.size(file));
            if (header.problem != null) throw new IllegalStateException("the benchmark's input is bad: " + header.problem);
            int scanBytes = ScanGeometry.SAMPLES * (header.doubles ? Double.BYTES : Float.BYTES);
            InputStream values = new SequenceInputStream(new ByteArrayInputStream(prefix, (int) header.dataOffset,
                    prefix.length - (int) header.dataOffset), in);
            byte[] block = new byte[Math.max(1, InputReader.CHUNK_BYTES / scanBytes) * scanBytes];
            for (int read; (read = values.readNBytes(block, 0, block.length)) > 0; ) {
                float[] samples = ScanChunks.npyRows(block, read / scanBytes * scanBytes, header.doubles, 1,
                        ScanChunks.Task.SAMPLES).samples;
                for (int offset = 7; offset < samples.length; offset += ScanGeometry.SAMPLES) sum += (long) samples[offset];
            }
        }
        return sum;
    }
}
