package com.velmora.olvo.probes;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.testsupport.DifferentialScans;
import com.velmora.olvo.testsupport.SameResults;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLongArray;
import org.junit.jupiter.api.Test;

/**
 * Sixteen threads call the three methods, and ScanBatch on several native threads, on different
 * scans at once, error paths included; every result must equal, bit for bit, the result of the
 * same call made alone. SCAN_STRESS_SECONDS
 * (default 3) sets how long.
 */
class ConcurrencyStressTest {
    static final int THREADS = 16;
    static final int SCANS = 48;

    record Call(float[] scan, int gain, int threshold, int target) {}

    static int seconds() {
        String value = System.getenv("SCAN_STRESS_SECONDS");
        return value == null || value.isEmpty() ? 3 : Integer.parseInt(value);
    }

    @Test
    void concurrentCallsGiveTheResultsOfCallsMadeAlone() throws Exception {
        Random random = new Random(20261223L);
        List<Call> calls = new ArrayList<>();
        for (float[] scan : Scans.varied(20261223L, SCANS)) {
            calls.add(new Call(scan, random.nextInt(300) - 20, random.nextInt(70000) - 1000, random.nextInt(70000)));
        }
        List<AlgoProcessResult> analyses = new ArrayList<>();
        List<OptAlgoPreProcessResult> fAdvice = new ArrayList<>();
        List<OptAlgoPreProcessResult> tAdvice = new ArrayList<>();
        for (Call call : calls) {
            analyses.add(ScanResultAnalysisAlgo.algoProcess(call.scan().clone()));
            fAdvice.add(ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(call.scan(), call.gain(), call.threshold(), call.target()));
            tAdvice.add(ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(call.scan(), call.gain(), call.threshold(), call.target()));
        }

        long deadline = System.nanoTime() + seconds() * 1_000_000_000L;
        float[] all = DifferentialScans.concatenated(calls.stream().map(Call::scan).toList());
        // Per kind of call: analysis, F advice, T advice, null samples, wrong count, bulk analysis.
        AtomicLongArray made = new AtomicLongArray(6);
        ConcurrentLinkedQueue<String> mismatches = new ConcurrentLinkedQueue<>();
        CountDownLatch start = new CountDownLatch(1);
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < THREADS; t++) {
            Random own = new Random(t);
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                    while (System.nanoTime() < deadline) {
                        int i = own.nextInt(SCANS);
                        Call call = calls.get(i);
                        int kind = own.nextInt(100);
                        if (kind < 5) {
                            int first = own.nextInt(SCANS);
                            int count = 1 + own.nextInt(SCANS - first);
                            ScanBatch.Analyses bulk = ScanBatch.analyse(java.util.Arrays.copyOfRange(all,
                                    first * ScanBatch.SAMPLES, (first + count) * ScanBatch.SAMPLES), 1 + own.nextInt(4));
                            for (int s = 0; s < count; s++) {
                                String difference = SameResults.difference(analyses.get(first + s), bulk, s);
                                if (difference != null) mismatches.add("ScanBatch.analyse: " + difference);
                            }
                            made.incrementAndGet(5);
                        } else if (kind < 45) {
                            if (!SameResults.same(analyses.get(i), ScanResultAnalysisAlgo.algoProcess(call.scan()))) {
                                mismatches.add("algoProcess of scan " + i);
                            }
                            made.incrementAndGet(0);
                        } else if (kind < 70) {
                            if (!SameResults.same(fAdvice.get(i), ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(
                                    call.scan(), call.gain(), call.threshold(), call.target()))) {
                                mismatches.add("fScanQmxOptAlgoPreProcess of scan " + i);
                            }
                            made.incrementAndGet(1);
                        } else if (kind < 95) {
                            if (!SameResults.same(tAdvice.get(i), ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(
                                    call.scan(), call.gain(), call.threshold(), call.target()))) {
                                mismatches.add("tScanQmxOptAlgoPreProcess of scan " + i);
                            }
                            made.incrementAndGet(2);
                        } else if (kind < 98) {
                            try {
                                ScanResultAnalysisAlgo.algoProcess(null);
                                mismatches.add("algoProcess(null) returned");
                            } catch (NullPointerException expected) {
                                made.incrementAndGet(3);
                            }
                        } else {
                            try {
                                ScanResultAnalysisAlgo.algoProcess(new float[1 + own.nextInt(2400)]);
                                made.incrementAndGet(4);  // only 1200 returns
                            } catch (IllegalArgumentException expected) {
                                made.incrementAndGet(4);
                            }
                        }
                    }
                } catch (Throwable unexpected) {
                    mismatches.add("thread died: " + unexpected);
                }
            }, "stress-" + t);
            threads.add(thread);
            thread.start();
        }
        start.countDown();
        for (Thread thread : threads) {
            thread.join(Math.max(1, (deadline - System.nanoTime()) / 1_000_000) + 60_000);
            if (thread.isAlive()) {
                StringBuilder stack = new StringBuilder(thread.getName() + " still running:");
                for (StackTraceElement frame : thread.getStackTrace()) stack.append("\n  at ").append(frame);
                fail(stack.toString());
            }
        }
        assertEquals(List.of(), mismatches.stream().distinct().limit(20).toList());
        for (int kind = 0; kind < made.length(); kind++) {
            assertTrue(made.get(kind) > 0, "no call of kind " + kind + " was made: " + made);
        }
        System.out.println("stress: " + THREADS + " threads, " + seconds() + " s, calls by kind " + made);
    }
}
