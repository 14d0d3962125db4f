package com.velmora.olvo.bench;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;

/**
 * The floor of the end-to-end benchmark, from a benchmark-only library: each native converts the
 * samples and builds the same result objects as the shipped library, from fixed values, without
 * any analysis.
 */
final class FloorNatives {
    static final String LIBRARY_NAME = "scan-bench-jni-floor";

    static {
        System.loadLibrary(LIBRARY_NAME);
    }

    private FloorNatives() {}

    /** What {@code algoProcess} costs around the analysis. */
    static native AlgoProcessResult algoProcessFloor(float[] samples);

    /** Only the conversion of the samples; answers null. */
    static native Object conversionOnly(float[] samples);

    /** The conversion and the analysis, without any result object; answers null. */
    static native Object analysisOnly(float[] samples);

    /**
     * ScanBatch.analyse as it was before it copied its arrays: held critical and analysed in place,
     * into the given result arrays (as those of a ScanBatch.Analyses).
     */
    static native void analyseHeldCritical(float[] scans, int count, int threads, float[] display, boolean[] found,
            int[] peakPos, int[] peakStartPos, int[] peakEndPos, float[] area);

    /** What the gain advice costs around the advice. */
    static native OptAlgoPreProcessResult gainAdviceFloor(
            float[] samples, int scanGain, int signalThreshold, int targetSignal);
}
