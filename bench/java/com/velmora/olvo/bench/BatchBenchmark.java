package com.velmora.olvo.bench;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.testsupport.TestScans;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.FloatBuffer;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import java.util.function.IntFunction;

/**
 * ScanBatch beside algoProcess in one JVM. After a warm-up, rounds that run, in a random order and
 * each for about {@value #SUBJECT_NANOS} ns: ScanBatch.analyse of 1000 scans per call on one thread,
 * and algoProcess on each of the same 1000 scans. Then rounds of ScanBatch.analyse of 8000 scans per
 * call on k = 1, 2, 4 and 8 native threads, back to back. Then, into results allocated once and
 * reused, 8000 scans per call on 1 and 8 threads, pairs in a random order: the copies ScanBatch
 * makes beside the arrays held critical in place, as before (a benchmark-only native), and a direct
 * buffer read in place beside the same buffer read through Java into a heap array first. Last,
 * 64,000 scans per call into reused results on k = 1, 2, 4 and 8 threads, and there the copies
 * beside the arrays held critical on 8. Each round gives ns per scan; ratios and speedups are taken
 * within a round; medians of the rounds are printed as {@code RESULT name value} lines for
 * bench/run.py.
 */
public final class BatchBenchmark {
    private static final int SCANS = 1000;
    private static final int THREAD_SCANS = 8000;
    private static final int[] THREADS = {1, 2, 4, 8};
    private static final int[] COPY_THREADS = {1, 8};
    private static final int REUSED_SCANS = 64_000;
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
        pairs("algoProcess", single, "batch.one", batch, SCANS, rounds, random);

        onThreads("batch.threads", k -> () -> sink += ScanBatch.analyse(many, k).peakPos[2], THREAD_SCANS, threadRounds);
        reused(many, threadRounds, random);
    }

    /** The rounds into reused results: copies against arrays held critical, 64,000 scans per call, buffers. */
    private static void reused(float[] many, int rounds, Random random) {
        ScanBatch.Analyses into = ScanBatch.Analyses.allocate(THREAD_SCANS);
        FloatBuffer buffer = ByteBuffer.allocateDirect(4 * many.length).order(ByteOrder.nativeOrder()).asFloatBuffer();
        buffer.put(many).position(0);
        float[] heap = new float[many.length];
        for (int k : COPY_THREADS) {
            Runnable copied = () -> ScanBatch.analyse(many, k, into);
            Runnable critical = () -> FloorNatives.analyseHeldCritical(many, THREAD_SCANS, k, into.display, into.found,
                    into.peakPos, into.peakStartPos, into.peakEndPos, into.area);
            Runnable inPlace = () -> ScanBatch.analyse(buffer, k, into);
            Runnable throughJava = () -> {
                buffer.get(0, heap);
                ScanBatch.analyse(heap, k, into);
            };
            pairs("batch.copy." + k, copied, "batch.critical." + k, critical, THREAD_SCANS, rounds, random);
            pairs("batch.bufferThroughJava." + k, throughJava, "batch.buffer." + k, inPlace, THREAD_SCANS, rounds, random);
        }

        float[] big = new float[REUSED_SCANS * ScanBatch.SAMPLES];
        for (int c = 0; c < REUSED_SCANS / THREAD_SCANS; c++) System.arraycopy(many, 0, big, c * many.length, many.length);
        ScanBatch.Analyses bigInto = ScanBatch.Analyses.allocate(REUSED_SCANS);
        onThreads("batch.reused.threads", k -> () -> ScanBatch.analyse(big, k, bigInto), REUSED_SCANS, rounds);
        pairs("batch.reused.copy.8", () -> ScanBatch.analyse(big, 8, bigInto), "batch.reused.critical.8",
                () -> FloorNatives.analyseHeldCritical(big, REUSED_SCANS, 8, bigInto.display, bigInto.found,
                        bigInto.peakPos, bigInto.peakStartPos, bigInto.peakEndPos, bigInto.area),
                REUSED_SCANS, rounds, random);
        sink += bigInto.peakPos[2] + into.peakPos[2];
    }

    /** Rounds that each run the call made by {@code callOn(k)} for every k of THREADS: rates and speedups within a round. */
    private static void onThreads(String name, IntFunction<Runnable> callOn, int scansPerCall, int rounds) {
        List<List<Double>> rates = new ArrayList<>();
        List<List<Double>> speedups = new ArrayList<>();
        for (int k : THREADS) {
            rates.add(new ArrayList<>());
            speedups.add(new ArrayList<>());
        }
        for (int round = 0; round < rounds; round++) {
            double[] rate = new double[THREADS.length];
            for (int t = 0; t < THREADS.length; t++) {
                rate[t] = 1e9 / nanosPerScan(callOn.apply(THREADS[t]), scansPerCall);
                rates.get(t).add(rate[t]);
                speedups.get(t).add(rate[t] / rate[0]);
            }
        }
        for (int t = 0; t < THREADS.length; t++) {
            result(name + "." + THREADS[t] + ".scansPerSecond", median(rates.get(t)));
            result(name + "." + THREADS[t] + ".speedup", median(speedups.get(t)));
        }
    }

    /** Rounds of two subjects of scansPerCall scans each, in a random order: each one's ns per scan, and a over b. */
    private static void pairs(String aName, Runnable a, String bName, Runnable b, int scansPerCall, int rounds,
                              Random random) {
        List<Double> aNanos = new ArrayList<>();
        List<Double> bNanos = new ArrayList<>();
        List<Double> ratios = new ArrayList<>();
        for (int round = 0; round < rounds; round++) {
            double x;
            double y;
            if (random.nextBoolean()) {
                x = nanosPerScan(a, scansPerCall);
                y = nanosPerScan(b, scansPerCall);
            } else {
                y = nanosPerScan(b, scansPerCall);
                x = nanosPerScan(a, scansPerCall);
            }
            aNanos.add(x);
            bNanos.add(y);
            ratios.add(x / y);
        }
        result(aName + ".nsPerScan", median(aNanos));
        result(bName + ".nsPerScan", median(bNanos));
        result(aName + ".over." + bName, median(ratios));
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
