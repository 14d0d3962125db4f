package com.velmora.olvo.probes;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Calls the library as fast as a few threads can for the given seconds, error paths included, and
 * prints the resident memory after the warm-up and at the end, each after a full collection:
 * {@code SOAK calls=… warmRssKb=… endRssKb=…}. Run it with a fixed, pre-touched heap so that the
 * Java heap does not move the figures.
 */
public final class SoakMain {
    static final int THREADS = 4;

    private SoakMain() {}

    static long residentKb() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmRSS:")) {
                return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        }
        throw new IllegalStateException("no VmRSS in /proc/self/status");
    }

    static long settledResidentKb() throws Exception {
        for (int i = 0; i < 3; i++) {
            System.gc();
            Thread.sleep(100);
        }
        return residentKb();
    }

    static void callMany(List<float[]> scans, long index, AtomicLong calls) {
        float[] scan = scans.get((int) (index % scans.size()));
        switch ((int) (index % 5)) {
            case 0, 1 -> ScanResultAnalysisAlgo.algoProcess(scan);
            case 2 -> ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(scan, 100, 3000, 3000);
            case 3 -> ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(scan, 100, 3000, 3000);
            default -> {
                try {
                    ScanResultAnalysisAlgo.algoProcess(index % 2 == 0 ? null : new float[1199]);
                } catch (NullPointerException | IllegalArgumentException expected) {
                    // the error paths must not leak either
                }
            }
        }
        calls.incrementAndGet();
    }

    static void runFor(List<float[]> scans, long nanos, AtomicLong calls) throws InterruptedException {
        long deadline = System.nanoTime() + nanos;
        AtomicBoolean failed = new AtomicBoolean();
        Thread[] threads = new Thread[THREADS];
        for (int t = 0; t < THREADS; t++) {
            final long offset = t;
            threads[t] = new Thread(() -> {
                try {
                    for (long i = offset; System.nanoTime() < deadline; i += THREADS) callMany(scans, i, calls);
                } catch (Throwable error) {
                    error.printStackTrace();
                    failed.set(true);
                }
            });
            threads[t].start();
        }
        for (Thread thread : threads) thread.join();
        if (failed.get()) throw new IllegalStateException("a soak thread failed");
    }

    public static void main(String[] args) throws Exception {
        double seconds = Double.parseDouble(args[0]);
        List<float[]> scans = Scans.varied(7L, 24);
        AtomicLong calls = new AtomicLong();
        // Warm-up: the JIT compiles the loop, malloc arenas and thread stacks reach their size.
        long warmNanos = (long) (Math.max(1.0, seconds * 0.25) * 1e9);
        runFor(scans, warmNanos, calls);
        long warmKb = settledResidentKb();
        long warmCalls = calls.get();
        runFor(scans, (long) (seconds * 1e9), calls);
        long endKb = settledResidentKb();
        System.out.println("SOAK calls=" + (calls.get() - warmCalls) + " warmRssKb=" + warmKb + " endRssKb=" + endKb);
    }
}
