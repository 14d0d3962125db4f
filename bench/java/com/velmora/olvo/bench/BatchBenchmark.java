package com.velmora.olvo.bench;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.testsupport.TestScans;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Random;

/**
 * ScanBatch beside algoProcess in one JVM. After a warm-up, rounds that run, in a random order and
 * each for about {@value #SUBJECT_NANOS} ns: ScanBatch.analyse of 1000 scans per call on one thread,
 * and algoProcess on each of the same 1000 scans. Then rounds of ScanBatch.analyse of 8000 scans per
 * call on k = 1, 2, 4 and 8 native threads, back to back. Each round gives ns per scan; ratios and
 * speedups are taken within a round; medians of the rounds are printed as {@code RESULT name value}
 * lines for bench/run.py.
 */
public final class BatchBenchmark {
    private static final int SCANS = 1000;
    private static final int THREAD_SCANS = 8000;
    private static final int[] THREADS = {1, 2, 4, 8};
    private static final long SUBJECT_NANOS = 60_000_000L;

    private static volatile long sink;

    private BatchBenchmark() {}

    public static void main(String[] args) {
        int rounds = 21;
        int threadRounds = 11;
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--rounds" -> rounds = Integer.parseInt(args[++i]);
                case "--thread-rounds" -> threadRounds = Integer.parseInt(args[++i]);
                default -> throw new IllegalArgumentException("unknown argument " + args[i]);
            }
        }
        float[][] scans = new float[SCANS][];
        float[] all = new float[SCANS * ScanBatch.SAMPLES];
        for (int i = 0; i < SCANS; i++) {
            scans[i] = TestScans.assay(600.0 + i);
            System.arraycopy(scans[i], 0, all, i * ScanBatch.SAMPLES, ScanBatch.SAMPLES);
        }
        float[] many = new float[THREAD_SCANS * ScanBatch.SAMPLES];
        for (int c = 0; c < THREAD_SCANS / SCANS; c++) System.arraycopy(all, 0, many, c * all.length, all.length);

        Runnable batch = () -> sink += ScanBatch.analyse(all, 1).peakPos[2];
        Runnable single = () -> {
            for (float[] scan : scans) sink += ScanResultAnalysisAlgo.algoProcess(scan).pin120.peakPos;
        };
        for (int warm = 0; warm < 3; warm++) {
            nanosPerScan(batch, SCANS);
            nanosPerScan(single, SCANS);
        }

        Random random = new Random(20270103L);
        List<Double> batchNanos = new ArrayList<>();
        List<Double> singleNanos = new ArrayList<>();
        List<Double> ratios = new ArrayList<>();
        for (int round = 0; round < rounds; round++) {
            double b;
            double s;
            if (random.nextBoolean()) {
                b = nanosPerScan(batch, SCANS);
                s = nanosPerScan(single, SCANS);
            } else {
                s = nanosPerScan(single, SCANS);
                b = nanosPerScan(batch, SCANS);
            }
            batchNanos.add(b);
            singleNanos.add(s);
            ratios.add(s / b);
        }
        result("batch.one.nsPerScan", median(batchNanos));
        result("algoProcess.nsPerScan", median(singleNanos));
        result("batch.one.overAlgoProcess", median(ratios));

        List<List<Double>> rates = new ArrayList<>();
        List<List<Double>> speedups = new ArrayList<>();
        for (int k : THREADS) {
            rates.add(new ArrayList<>());
            speedups.add(new ArrayList<>());
        }
        for (int round = 0; round < threadRounds; round++) {
            double[] rate = new double[THREADS.length];
            for (int t = 0; t < THREADS.length; t++) {
                int threads = THREADS[t];
                rate[t] = 1e9 / nanosPerScan(() -> sink += ScanBatch.analyse(many, threads).peakPos[2], THREAD_SCANS);
                rates.get(t).add(rate[t]);
                speedups.get(t).add(rate[t] / rate[0]);
            }
        }
        for (int t = 0; t < THREADS.length; t++) {
            result("batch.threads." + THREADS[t] + ".scansPerSecond", median(rates.get(t)));
            result("batch.threads." + THREADS[t] + ".speedup", median(speedups.get(t)));
        }
    }

    /** Runs {@code call} (which handles {@code scansPerCall} scans) for about SUBJECT_NANOS; ns per scan. */
    private static double nanosPerScan(Runnable call, int scansPerCall) {
        long calls = 0;
        long start = System.nanoTime();
        long elapsed;
        do {
            call.run();
            calls++;
            elapsed = System.nanoTime() - start;
        } while (elapsed < SUBJECT_NANOS);
        return (double) elapsed / (calls * scansPerCall);
    }

    private static double median(List<Double> values) {
        List<Double> sorted = new ArrayList<>(values);
        Collections.sort(sorted);
        int n = sorted.size();
        return n % 2 == 1 ? sorted.get(n / 2) : (sorted.get(n / 2 - 1) + sorted.get(n / 2)) / 2;
    }

    private static void result(String name, double value) {
        System.out.println("RESULT " + name + " " + value);
    }
}
