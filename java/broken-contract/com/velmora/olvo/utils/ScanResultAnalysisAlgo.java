package com.velmora.olvo.utils;

/** A ScanResultAnalysisAlgo whose result classes break the contract the library expects. */
public final class ScanResultAnalysisAlgo {
    static {
        System.loadLibrary("marvesta-opt-algo-java-lib");
    }

    private ScanResultAnalysisAlgo() {}

    public static native OptAlgoPreProcessResult fScanQmxOptAlgoPreProcess(
            float[] samples, int scanGain, int signalThreshold, int targetSignal);

    public static native OptAlgoPreProcessResult tScanQmxOptAlgoPreProcess(
            float[] samples, int scanGain, int signalThreshold, int targetSignal);

    public static native AlgoProcessResult algoProcess(float[] samples);

    /** Lacks the field "suggestScanGain". */
    public static class OptAlgoPreProcessResult {
        public int code;
        public boolean scanAgain;
    }

    /** Has no constructor without arguments. */
    public static class AlgoProcessResult {
        public float[] displayData;
        public float[] input;
        public PeakInfo pin040;
        public PeakInfo pin080;
        public PeakInfo pin120;
        public PeakInfo pin160;
        public PeakInfo pin200;

        public AlgoProcessResult(int unused) {}

        public static class PeakInfo {
            public boolean findPeak;
            public float area;
            public int peakPos;
            public int peakStartPos;
            public int peakEndPos;
        }
    }
}
