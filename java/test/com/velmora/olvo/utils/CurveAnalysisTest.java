package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.SameResults;
import com.velmora.olvo.testsupport.TestScans;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Random;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class CurveAnalysisTest {
    static final int[] CENTRES = TestScans.windowCentres();

    static void assertSameResult(AlgoProcessResult expected, AlgoProcessResult actual) {
        assertNull(SameResults.difference(expected, actual));
    }

    @Test
    void findsAClearPeakInEveryWindowInWindowOrder() {
        float[] scan = TestScans.withPeaks(1000f, 6000f, CENTRES);
        AlgoProcessResult result = ScanResultAnalysisAlgo.algoProcess(scan);
        PeakInfo[] peaks = SameResults.peaks(result);
        for (int i = 0; i < peaks.length; i++) {
            PeakInfo peak = peaks[i];
            String window = "window centred on " + CENTRES[i];
            assertTrue(peak.findPeak, window);
            assertTrue(Math.abs(peak.peakPos - CENTRES[i]) <= 1, window + ": peakPos " + peak.peakPos);
            assertTrue(peak.peakStartPos < peak.peakPos && peak.peakPos < peak.peakEndPos, window);
            int width = peak.peakEndPos - peak.peakStartPos;
            assertTrue(width >= 9 && width <= 47, window + ": width " + width);
            assertTrue(peak.area > 0f, window + ": area " + peak.area);
        }
    }

    @Test
    void resultHoldsNewArraysAndDistinctPeakObjects() {
        float[] scan = TestScans.withPeaks(1000f, 6000f, CENTRES);
        scan[7] = -3.75f;
        scan[8] = 0.1f;
        float[] before = scan.clone();
        AlgoProcessResult result = ScanResultAnalysisAlgo.algoProcess(scan);

        assertArrayEquals(SameResults.bits(before), SameResults.bits(scan), "the caller's array is unchanged");
        assertNotSame(scan, result.input);
        assertArrayEquals(SameResults.bits(scan), SameResults.bits(result.input), "input is the scan bit for bit");
        assertEquals(250, result.displayData.length);
        IdentityHashMap<PeakInfo, Boolean> distinct = new IdentityHashMap<>();
        for (PeakInfo peak : SameResults.peaks(result)) distinct.put(peak, true);
        assertEquals(5, distinct.size());
    }

    @Test
    void displayCurveIsTheBlockMeanCurve() {
        float[] scan = new float[1200];
        for (int i = 0; i < scan.length; i++) scan[i] = i;
        float[] display = ScanResultAnalysisAlgo.algoProcess(scan).displayData;
        assertArrayEquals(new float[] {1, 6, 11, 16, 21, 25}, Arrays.copyOfRange(display, 0, 6));
        assertArrayEquals(new float[] {1177, 1182, 1187, 1192, 1192}, Arrays.copyOfRange(display, 245, 250));
    }

    @ParameterizedTest
    @ValueSource(floats = {0f, 100f, 60000f})
    void flatScanFindsNoPeak(float level) {
        float[] scan = new float[1200];
        Arrays.fill(scan, level);
        AlgoProcessResult result = ScanResultAnalysisAlgo.algoProcess(scan);
        for (PeakInfo peak : SameResults.peaks(result)) {
            assertFalse(peak.findPeak);
            assertEquals(0f, peak.area);
            assertEquals(0, peak.peakPos + peak.peakStartPos + peak.peakEndPos);
        }
        for (float value : result.displayData) assertEquals(level, value);
    }

    @Test
    void peakOutsideTheCentreToleranceIsNotReported() {
        AlgoProcessResult result = ScanResultAnalysisAlgo.algoProcess(TestScans.withPeaks(1000f, 6000f, 40 + 18, 120));
        assertFalse(result.pin040.findPeak);
        assertTrue(result.pin120.findPeak);
    }

    @Test
    void equalSamplesGiveEqualResults() {
        float[] scan = TestScans.withPeaks(800f, 3000f, 40, 160);
        assertSameResult(ScanResultAnalysisAlgo.algoProcess(scan), ScanResultAnalysisAlgo.algoProcess(scan.clone()));
    }

    @ParameterizedTest
    @ValueSource(ints = {0, 1, 1199, 1201, 2400})
    void wrongSampleCountThrowsIllegalArgumentException(int count) {
        IllegalArgumentException error = assertThrows(IllegalArgumentException.class,
                () -> ScanResultAnalysisAlgo.algoProcess(new float[count]));
        assertTrue(error.getMessage().contains("1200") && error.getMessage().contains("got " + count),
                error.getMessage());
    }

    @Test
    void nullSamplesThrowNullPointerException() {
        assertThrows(NullPointerException.class, () -> ScanResultAnalysisAlgo.algoProcess(null));
    }

    @Test
    void brokenSamplesGiveADeterministicResult() {
        float[][] scans = new float[5][];
        scans[0] = new float[1200];
        Arrays.fill(scans[0], Float.NaN);
        scans[1] = TestScans.withPeaks(1000f, 6000f, CENTRES);
        scans[1][200] = Float.POSITIVE_INFINITY;
        scans[1][201] = Float.NEGATIVE_INFINITY;
        scans[1][600] = Float.NaN;
        scans[2] = new float[1200];
        Arrays.fill(scans[2], 3.0e38f);
        scans[3] = new float[1200];
        Arrays.fill(scans[3], Float.NEGATIVE_INFINITY);
        scans[4] = TestScans.withPeaks(-2.0e9f, 1.0e9f, CENTRES);
        for (float[] scan : scans) {
            AlgoProcessResult first = ScanResultAnalysisAlgo.algoProcess(scan);
            assertEquals(250, first.displayData.length);
            for (float value : first.displayData) assertTrue(Float.isFinite(value), "display value " + value);
            for (PeakInfo peak : SameResults.peaks(first)) {
                if (peak.findPeak) assertTrue(peak.peakStartPos < peak.peakPos && peak.peakPos < peak.peakEndPos);
            }
            assertSameResult(first, ScanResultAnalysisAlgo.algoProcess(scan));
        }
    }

    @Test
    void concurrentAnalysesEqualTheSameScansAnalysedAlone() throws Exception {
        Random random = new Random(20261222L);
        List<float[]> scans = new ArrayList<>();
        for (int i = 0; i < 64; i++) {
            float[] scan = TestScans.withPeaks(random.nextFloat() * 60000f, 500f + random.nextFloat() * 8000f,
                    CENTRES[random.nextInt(5)], CENTRES[random.nextInt(5)] + random.nextInt(9) - 4);
            for (int r = 0; r < scan.length; r++) scan[r] += (float) random.nextGaussian() * 40f;
            scans.add(scan);
        }
        List<AlgoProcessResult> alone = new ArrayList<>();
        for (float[] scan : scans) alone.add(ScanResultAnalysisAlgo.algoProcess(scan));

        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Future<AlgoProcessResult>> futures = new ArrayList<>();
            for (int round = 0; round < 10; round++) {
                for (float[] scan : scans) {
                    Callable<AlgoProcessResult> call = () -> ScanResultAnalysisAlgo.algoProcess(scan);
                    futures.add(pool.submit(call));
                }
            }
            for (int i = 0; i < futures.size(); i++) {
                assertSameResult(alone.get(i % scans.size()), futures.get(i).get());
            }
        } finally {
            pool.shutdownNow();
        }
    }
}
