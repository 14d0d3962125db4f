package com.velmora.olvo.testsupport;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;

/**
 * Bit-for-bit comparison of results: a NaN equals a NaN only with the same bits, 0 differs from -0.
 * {@code difference} names the first field that differs, for assertion messages; null when none does.
 */
public final class SameResults {
    private SameResults() {}

    public static int[] bits(float[] values) {
        int[] bits = new int[values.length];
        for (int i = 0; i < values.length; i++) bits[i] = Float.floatToRawIntBits(values[i]);
        return bits;
    }

    public static String difference(String what, float[] expected, float[] actual) {
        if (expected == null || actual == null) return expected == actual ? null : what + ": one array is null";
        if (expected.length != actual.length) {
            return what + ": " + expected.length + " values, but " + actual.length;
        }
        for (int i = 0; i < expected.length; i++) {
            String value = difference(what + "[" + i + "]", expected[i], actual[i]);
            if (value != null) return value;
        }
        return null;
    }

    public static String difference(String what, float expected, float actual) {
        int e = Float.floatToRawIntBits(expected);
        int a = Float.floatToRawIntBits(actual);
        return e == a ? null : String.format("%s: expected %s (0x%08x), got %s (0x%08x)", what, expected, e, actual, a);
    }

    public static String difference(String what, PeakInfo expected, PeakInfo actual) {
        if (expected.findPeak != actual.findPeak) return what + ": findPeak " + expected.findPeak + " vs " + actual.findPeak;
        String area = difference(what + ": area", expected.area, actual.area);
        if (area != null) return area;
        if (expected.peakPos != actual.peakPos || expected.peakStartPos != actual.peakStartPos
                || expected.peakEndPos != actual.peakEndPos) {
            return String.format("%s: peak %d..%d..%d vs %d..%d..%d", what, expected.peakStartPos, expected.peakPos,
                    expected.peakEndPos, actual.peakStartPos, actual.peakPos, actual.peakEndPos);
        }
        return null;
    }

    public static String difference(AlgoProcessResult expected, AlgoProcessResult actual) {
        String found = difference("input", expected.input, actual.input);
        if (found == null) found = difference("displayData", expected.displayData, actual.displayData);
        PeakInfo[] e = peaks(expected);
        PeakInfo[] a = peaks(actual);
        int[] centres = TestScans.windowCentres();
        for (int i = 0; found == null && i < e.length; i++) {
            found = difference("window centred on " + centres[i], e[i], a[i]);
        }
        return found;
    }

    public static String difference(OptAlgoPreProcessResult expected, OptAlgoPreProcessResult actual) {
        if (expected.code == actual.code && expected.scanAgain == actual.scanAgain
                && expected.suggestScanGain == actual.suggestScanGain) {
            return null;
        }
        return String.format("advice (code, scanAgain, suggestScanGain): expected (%d, %b, %d), got (%d, %b, %d)",
                expected.code, expected.scanAgain, expected.suggestScanGain, actual.code, actual.scanAgain,
                actual.suggestScanGain);
    }

    /** The first field of scan {@code scan}'s row of a bulk analysis that differs from {@code expected}. */
    public static String difference(AlgoProcessResult expected, ScanBatch.Analyses actual, int scan) {
        int points = ScanBatch.DISPLAY_POINTS;
        String found = difference("displayData", expected.displayData,
                java.util.Arrays.copyOfRange(actual.display, scan * points, (scan + 1) * points));
        PeakInfo[] e = peaks(expected);
        int[] centres = TestScans.windowCentres();
        for (int w = 0; found == null && w < e.length; w++) {
            int cell = scan * ScanBatch.WINDOWS + w;
            PeakInfo row = new PeakInfo();
            row.findPeak = actual.found[cell];
            row.peakPos = actual.peakPos[cell];
            row.peakStartPos = actual.peakStartPos[cell];
            row.peakEndPos = actual.peakEndPos[cell];
            row.area = actual.area[cell];
            found = difference("window centred on " + centres[w], e[w], row);
        }
        return found == null ? null : "scan " + scan + ": " + found;
    }

    /** The first field of scan {@code scan}'s bulk advice that differs from {@code expected}. */
    public static String difference(OptAlgoPreProcessResult expected, ScanBatch.Advices actual, int scan) {
        OptAlgoPreProcessResult row = new OptAlgoPreProcessResult();
        row.code = actual.code[scan];
        row.scanAgain = actual.scanAgain[scan];
        row.suggestScanGain = actual.suggestScanGain[scan];
        String found = difference(expected, row);
        return found == null ? null : "scan " + scan + ": " + found;
    }

    public static boolean same(AlgoProcessResult expected, AlgoProcessResult actual) {
        return difference(expected, actual) == null;
    }

    public static boolean same(OptAlgoPreProcessResult expected, OptAlgoPreProcessResult actual) {
        return difference(expected, actual) == null;
    }

    /** The five windows' peaks in window order. */
    public static PeakInfo[] peaks(AlgoProcessResult result) {
        return new PeakInfo[] {result.pin040, result.pin080, result.pin120, result.pin160, result.pin200};
    }
}
