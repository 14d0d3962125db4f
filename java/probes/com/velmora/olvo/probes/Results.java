package com.velmora.olvo.probes;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;

/** Bit-for-bit comparison of results: NaN equals NaN only with the same bits, 0 differs from -0. */
final class Results {
    private Results() {}

    static boolean sameBits(float[] a, float[] b) {
        if (a == null || b == null || a.length != b.length) return a == b;
        for (int i = 0; i < a.length; i++) {
            if (Float.floatToRawIntBits(a[i]) != Float.floatToRawIntBits(b[i])) return false;
        }
        return true;
    }

    static boolean same(PeakInfo a, PeakInfo b) {
        return a.findPeak == b.findPeak && Float.floatToRawIntBits(a.area) == Float.floatToRawIntBits(b.area)
                && a.peakPos == b.peakPos && a.peakStartPos == b.peakStartPos && a.peakEndPos == b.peakEndPos;
    }

    static boolean same(AlgoProcessResult a, AlgoProcessResult b) {
        return sameBits(a.input, b.input) && sameBits(a.displayData, b.displayData) && same(a.pin040, b.pin040)
                && same(a.pin080, b.pin080) && same(a.pin120, b.pin120) && same(a.pin160, b.pin160)
                && same(a.pin200, b.pin200);
    }

    static boolean same(OptAlgoPreProcessResult a, OptAlgoPreProcessResult b) {
        return a.code == b.code && a.scanAgain == b.scanAgain && a.suggestScanGain == b.suggestScanGain;
    }
}
