package com.velmora.olvo.tools.scananalysis;

import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * The reader of the tool before its rewrite (compiled against that tool by run-tool-bench.py) on a
 * file of rows, on one thread: every row parsed and kept, as that reader does. Prints the median MB/s.
 *   BaselineReaderBench FILE ROUNDS
 */
public final class BaselineReaderBench {
    public static void main(String[] args) throws Exception {
        Path file = Path.of(args[0]);
        double[] rates = new double[Integer.parseInt(args[1])];
        long scans = 0;
        for (int round = 0; round < rates.length; round++) {
            long start = System.nanoTime();
            scans += new ScanReader(true, InputStream.nullInputStream()).read(file.toString()).size();
            rates[round] = Files.size(file) / ((System.nanoTime() - start) / 1e9) / 1e6;
        }
        Arrays.sort(rates);
        System.out.printf("%.1f%n", rates[rates.length / 2]);
        System.err.println("scans " + scans);
    }
}
