package com.velmora.olvo.bench;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.testsupport.TestScans;

/**
 * Calls ScanBatch.analyse of 8000 scans into reused results over and over for the given seconds,
 * its arrays copied ({@code copy}) or, as before, held critical ({@code critical}, the
 * benchmark-only native), on the given threads, while another thread allocates: run by
 * bench/collector-waits.py under {@code -Xlog:gc+jni=debug,safepoint}, which reads from the log how
 * long collections waited for the calls.
 */
public final class CollectorWaits {
    private static final int SCANS = 8000;
    private static volatile Object kept;

    private CollectorWaits() {}

    public static void main(String[] args) {
        boolean critical = args[0].equals("critical");
        int threads = Integer.parseInt(args[1]);
        long deadline = System.nanoTime() + (long) (Double.parseDouble(args[2]) * 1e9);
        float[] scans = new float[SCANS * ScanBatch.SAMPLES];
        for (int i = 0; i < SCANS; i++) {
            System.arraycopy(TestScans.assay(600.0 + i % 1000), 0, scans, i * ScanBatch.SAMPLES, ScanBatch.SAMPLES);
        }
        ScanBatch.Analyses into = ScanBatch.Analyses.allocate(SCANS);
        Thread allocating = new Thread(() -> {
            while (true) kept = new byte[1 << 16];
        });
        allocating.setDaemon(true);
        allocating.start();
        while (System.nanoTime() < deadline) {
            if (critical) {
                FloorNatives.analyseHeldCritical(scans, SCANS, threads, into.display, into.found, into.peakPos,
                        into.peakStartPos, into.peakEndPos, into.area);
            } else {
                ScanBatch.analyse(scans, threads, into);
            }
        }
    }
}
