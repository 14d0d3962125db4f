package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.batch.ScanRows;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * The tool's native readers alone, without analysis: a file of rows or a NumPy file read by name
 * through ScanRows on one thread, every scan's samples taken into reused buffers, as the tool
 * takes its results. Prints the median MB/s of the rounds.
 *   ReaderBench csv|npy FILE ROUNDS
 */
public final class ReaderBench {
    public static void main(String[] args) throws Exception {
        Path file = Path.of(args[1]);
        double[] rates = new double[Integer.parseInt(args[2])];
        long checksum = 0;
        for (int round = 0; round < rates.length; round++) {
            long start = System.nanoTime();
            checksum += read(file, args[0].equals("npy"));
            rates[round] = Files.size(file) / ((System.nanoTime() - start) / 1e9) / 1e6;
        }
        Arrays.sort(rates);
        System.out.printf("%.1f%n", rates[rates.length / 2]);
        System.err.println("checksum " + checksum);
    }

    /** A sum of one sample of each scan, so that none of the reading can be left out. */
    private static long read(Path file, boolean npy) throws Exception {
        long sum = 0;
        ScanRows.Buffers buffers = ScanRows.Buffers.allocate(ScanChunks.Task.SAMPLES, InputReader.SCANS_PER_PART, 1, 4096);
        try (ScanRows reader = npy ? ScanRows.openNpy(file, ScanChunks.Task.SAMPLES, 1)
                : ScanRows.open(file, ScanChunks.Task.SAMPLES, 1)) {
            for (ScanChunks.Chunk part = reader.next(buffers); part != null; part = reader.next(buffers)) {
                if (part.failureLines.length > 0) {
                    throw new IllegalStateException("the benchmark's input is bad: " + part.failureMessages[0]);
                }
                for (int i = 0; i < part.lines.length; i++) sum += (long) part.samples[i * ScanGeometry.SAMPLES + 7];
            }
        }
        return sum;
    }
}
