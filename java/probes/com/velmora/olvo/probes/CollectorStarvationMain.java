package com.velmora.olvo.probes;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.testsupport.TestScans;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Many threads analysing one shared array through ScanBatch while two others allocate 1 MB arrays
 * and keep the last eight, for the given seconds in a small heap; prints {@code STARVATION calls=…
 * allocations=… failures=…} and the first failure's stack trace. The live data stays far below the
 * heap, so any OutOfMemoryError means the collector was kept from running.
 */
public final class CollectorStarvationMain {
    static final int CALLERS = 48;
    static final int ALLOCATORS = 2;
    static final int SCANS = 200;

    private CollectorStarvationMain() {}

    public static void main(String[] args) throws Exception {
        long deadline = System.nanoTime() + (long) (Double.parseDouble(args[0]) * 1e9);
        float[] scans = new float[SCANS * ScanBatch.SAMPLES];
        for (int i = 0; i < SCANS; i++) System.arraycopy(TestScans.assay(600.0 + i), 0, scans, i * ScanBatch.SAMPLES, ScanBatch.SAMPLES);
        AtomicLong calls = new AtomicLong();
        AtomicLong allocations = new AtomicLong();
        AtomicLong failures = new AtomicLong();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < CALLERS + ALLOCATORS; t++) {
            boolean caller = t < CALLERS;
            threads.add(new Thread(() -> {
                byte[][] kept = new byte[8][];
                long n = 0;
                while (System.nanoTime() < deadline) {
                    try {
                        if (caller) {
                            if (ScanBatch.analyse(scans, 1).count != SCANS) throw new AssertionError("wrong count");
                            calls.incrementAndGet();
                        } else {
                            kept[(int) (n++ % kept.length)] = new byte[1 << 20];
                            allocations.incrementAndGet();
                        }
                    } catch (OutOfMemoryError error) {
                        if (failures.getAndIncrement() == 0) error.printStackTrace();
                    }
                }
            }));
        }
        for (Thread thread : threads) thread.start();
        for (Thread thread : threads) thread.join();
        System.out.println("STARVATION calls=" + calls + " allocations=" + allocations + " failures=" + failures);
    }
}
