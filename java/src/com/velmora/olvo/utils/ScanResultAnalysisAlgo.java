package com.velmora.olvo.utils;

/**
 * Reference version of the Java side of the native scan analysis library.
 *
 * <p>Each native method takes one scan of 1200 samples and returns a new result object. The
 * methods may be called from any thread. A {@code null} array throws {@link NullPointerException};
 * a JNI failure (for instance a result class without an expected field) surfaces as the JVM's own
 * error, such as {@link NoSuchFieldError}; a failure inside the native code as {@link
 * RuntimeException} or {@link OutOfMemoryError}.
 */
public final class ScanResultAnalysisAlgo {
    public static final String LIBRARY_NAME = NativeLibraryLoader.LIBRARY_NAME;

    static {
        NativeLibraryLoader.load();
    }

    private ScanResultAnalysisAlgo() {}

    /** Gain advice of an F scan taken with {@code scanGain}. */
    public static native OptAlgoPreProcessResult fScanQmxOptAlgoPreProcess(
            float[] samples, int scanGain, int signalThreshold, int targetSignal);

    /** Gain advice of a T scan taken with {@code scanGain}. */
    public static native OptAlgoPreProcessResult tScanQmxOptAlgoPreProcess(
            float[] samples, int scanGain, int signalThreshold, int targetSignal);

    /**
     * Curve analysis of one scan: the 250-point display curve and one peak per window.
     *
     * @throws IllegalArgumentException when {@code samples} does not hold 1200 values
     */
    public static native AlgoProcessResult algoProcess(float[] samples);

    /** The gain advice. */
    public static class OptAlgoPreProcessResult {
        /** 0: advice computed; 1: the scan did not hold 1200 samples (no advice, gain kept). */
        public int code;
        /** True when the scan should be taken again with {@link #suggestScanGain}. */
        public boolean scanAgain;
        /** The gain code for the next scan, 1..255; the given gain when no new scan is needed. */
        public int suggestScanGain;

        public OptAlgoPreProcessResult() {}

        @Override
        public String toString() {
            return "OptAlgoPreProcessResult{code=" + code + ", scanAgain=" + scanAgain
                    + ", suggestScanGain=" + suggestScanGain + "}";
        }
    }

    /** The curve analysis of one scan. */
    public static class AlgoProcessResult {
        /** The 250-point display curve; index k stands for scan positions 4.8k to 4.8k + 4.6. */
        public float[] displayData;
        /** A copy of the 1200 scan samples that were analysed. */
        public float[] input;
        /** The peaks of the windows [20, 60), [60, 100), [100, 140), [140, 180), [180, 220). */
        public PeakInfo pin040;
        public PeakInfo pin080;
        public PeakInfo pin120;
        public PeakInfo pin160;
        public PeakInfo pin200;

        public AlgoProcessResult() {}

        /** The peaks in full; the two arrays by their length only (250 and 1200 values). */
        @Override
        public String toString() {
            return "AlgoProcessResult{displayData=" + arrayLength(displayData) + ", input=" + arrayLength(input)
                    + ", pin040=" + pin040 + ", pin080=" + pin080 + ", pin120=" + pin120 + ", pin160=" + pin160
                    + ", pin200=" + pin200 + "}";
        }

        private static String arrayLength(float[] values) {
            return values == null ? "null" : "float[" + values.length + "]";
        }

        /** One window's peak; positions are display indices. */
        public static class PeakInfo {
            public boolean findPeak;
            /** Area between the curve and the chord from the left to the right edge. */
            public float area;
            public int peakPos;
            public int peakStartPos;
            public int peakEndPos;

            public PeakInfo() {}

            @Override
            public String toString() {
                return "PeakInfo{findPeak=" + findPeak + ", peakPos=" + peakPos + ", peakStartPos=" + peakStartPos
                        + ", peakEndPos=" + peakEndPos + ", area=" + area + "}";
            }
        }
    }
}
