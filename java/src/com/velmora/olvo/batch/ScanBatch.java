package com.velmora.olvo.batch;

import com.velmora.olvo.utils.NativeLibraryLoader;
import java.lang.ref.Reference;
import java.nio.ByteOrder;
import java.nio.FloatBuffer;
import java.util.Objects;

/**
 * Many scans per call: the curve analysis and the gain advice of {@code ScanResultAnalysisAlgo}, bit
 * for bit, for N scans of {@value #SAMPLES} samples laid out one after another, with the results in
 * row-major arrays (row i belongs to scan i).
 *
 * <p>The natives live in a library of their own, {@value #LIBRARY_NAME}, loaded on first use as
 * {@link NativeLibraryLoader} loads every library of this jar; the system property {@value
 * #LIBRARY_FILE_PROPERTY} may name its file. Every method may be called from any number of threads at
 * once. The arguments are only read; a call returns complete results even when its thread is
 * interrupted. A failure inside the native code is thrown as {@link RuntimeException} (or {@link
 * OutOfMemoryError}), never a crash. The Java arrays are never held while scans are analysed:
 * each thread copies blocks of a few scans in and out, so the collector is free to run however
 * many threads call.
 */
public final class ScanBatch {
    public static final String LIBRARY_NAME = "marvesta-scan-batch-java-lib";
    /** A library file to load instead of searching. */
    public static final String LIBRARY_FILE_PROPERTY = "com.velmora.olvo.batchNativeLibrary";
    /** Samples per scan ({@link ScanGeometry#SAMPLES}). */
    public static final int SAMPLES = ScanGeometry.SAMPLES;
    /** Points of a display curve ({@link ScanGeometry#DISPLAY_POINTS}). */
    public static final int DISPLAY_POINTS = ScanGeometry.DISPLAY_POINTS;
    /** Peak windows per scan ({@link ScanGeometry#WINDOWS}), centred on {@value ScanGeometry#WINDOW_CENTRES_TEXT}. */
    public static final int WINDOWS = ScanGeometry.WINDOWS;

    static {
        NativeLibraryLoader.load(LIBRARY_NAME, LIBRARY_FILE_PROPERTY);
    }

    private ScanBatch() {}

    /** Loads the library (this class's initialisation does) for ScanRows and ScanFile, which share it. */
    static void load() {}

    /** The curve analyses of {@link #count} scans, each as {@code algoProcess} gives it. */
    public static final class Analyses {
        public final int count;
        /** count × 250: scan i's display curve at {@code [250 * i, 250 * i + 250)}. */
        public final float[] display;
        /**
         * count × 5, one cell per scan and window, windows in the order of their centres 40, 80, 120,
         * 160 and 200: scan i's window w at {@code 5 * i + w}.
         */
        public final boolean[] found;
        public final int[] peakPos;
        public final int[] peakStartPos;
        public final int[] peakEndPos;
        public final float[] area;

        /**
         * Empty results for {@code count} scans, to be filled by {@link #analyse(float[], int, Analyses)}
         * or {@link #analyse(FloatBuffer, int, Analyses)} again and again.
         *
         * @throws IllegalArgumentException when count &lt; 0, or a Java array cannot hold its results
         */
        public static Analyses allocate(int count) {
            requireCount(count);
            return new Analyses(count);
        }

        Analyses(int count) {
            this.count = count;
            display = new float[cells(count, DISPLAY_POINTS)];
            int peaks = cells(count, WINDOWS);
            found = new boolean[peaks];
            peakPos = new int[peaks];
            peakStartPos = new int[peaks];
            peakEndPos = new int[peaks];
            area = new float[peaks];
        }
    }

    /** The gain advice of each scan, as {@code fScanQmxOptAlgoPreProcess} or {@code tScanQmxOptAlgoPreProcess} gives it. */
    public static final class Advices {
        /** Always 0: every scan holds 1200 samples. */
        public final int[] code;
        public final boolean[] scanAgain;
        public final int[] suggestScanGain;

        /**
         * Empty advice for {@code count} scans, to be filled by {@link #adviseF(float[], int[], int[],
         * int[], Advices)} or {@link #adviseT(float[], int[], int[], int[], Advices)} again and again.
         *
         * @throws IllegalArgumentException when count &lt; 0
         */
        public static Advices allocate(int count) {
            requireCount(count);
            return new Advices(count);
        }

        Advices(int count) {
            code = new int[count];
            scanAgain = new boolean[count];
            suggestScanGain = new int[count];
        }
    }

    /**
     * Analyses the scans in {@code scans} (its length a multiple of 1200) on {@code threads}
     * threads: 1 analyses on the calling thread alone, more start native threads for the call.
     *
     * @throws NullPointerException when {@code scans} is null
     * @throws IllegalArgumentException when its length is not a multiple of 1200, or threads &lt; 1
     */
    public static Analyses analyse(float[] scans, int threads) {
        Analyses analyses = new Analyses(arrayScanCount(scans, threads));
        analyseArrayInto(scans, threads, analyses);
        return analyses;
    }

    /**
     * {@link #analyse(float[], int)} into results the caller owns, such as those of {@link
     * Analyses#allocate}, made once and reused from call to call: every value is overwritten.
     *
     * @throws NullPointerException when {@code scans} or {@code into} is null
     * @throws IllegalArgumentException when the length of {@code scans} is not a multiple of 1200,
     *     threads &lt; 1, or {@code into} is not for as many scans
     */
    public static void analyse(float[] scans, int threads, Analyses into) {
        requireResultsFor(into, arrayScanCount(scans, threads));
        analyseArrayInto(scans, threads, into);
    }

    /**
     * Analyses the scans between the position and the limit of a direct buffer in the platform's
     * byte order ({@code ByteOrder.nativeOrder()}), such as a memory-mapped file, read in place
     * without a copy. The buffer's position is left as it was; it must not be changed or unmapped
     * meanwhile. Nor may the file behind a mapping shrink: native code reading a page past the
     * file's new end gets SIGBUS, which ends the JVM. Where the file may be truncated meanwhile, read
     * it through Java first ({@code FloatBuffer.get}, which throws {@code InternalError} instead)
     * and analyse the array.
     *
     * @throws NullPointerException when {@code scans} is null
     * @throws IllegalArgumentException when the buffer is not direct or not in the native byte
     *     order, its remaining floats are not a multiple of 1200, or threads &lt; 1
     */
    public static Analyses analyse(FloatBuffer scans, int threads) {
        Analyses analyses = new Analyses(bufferScanCount(scans, threads));
        analyseBufferInto(scans, threads, analyses);
        return analyses;
    }

    /**
     * {@link #analyse(FloatBuffer, int)} into results the caller owns, as {@link #analyse(float[],
     * int, Analyses)} takes them.
     *
     * @throws NullPointerException when {@code scans} or {@code into} is null
     * @throws IllegalArgumentException as {@link #analyse(FloatBuffer, int)} does, and when {@code
     *     into} is not for as many scans
     */
    public static void analyse(FloatBuffer scans, int threads, Analyses into) {
        requireResultsFor(into, bufferScanCount(scans, threads));
        analyseBufferInto(scans, threads, into);
    }

    private static int arrayScanCount(float[] scans, int threads) {
        Objects.requireNonNull(scans, "scans is null");
        int count = scanCount(scans.length);
        requireThreads(threads);
        return count;
    }

    private static int bufferScanCount(FloatBuffer scans, int threads) {
        Objects.requireNonNull(scans, "scans is null");
        if (!scans.isDirect()) {
            throw new IllegalArgumentException("scans must be a direct buffer (ByteBuffer.allocateDirect(…)"
                    + ".asFloatBuffer(), or a mapped file), not a buffer on the Java heap");
        }
        if (scans.order() != ByteOrder.nativeOrder()) {
            throw new IllegalArgumentException("scans must be in the native byte order, " + ByteOrder.nativeOrder()
                    + ", not " + scans.order() + ": set it on the ByteBuffer before asFloatBuffer()");
        }
        int count = scanCount(scans.remaining());
        requireThreads(threads);
        return count;
    }

    /** The arguments checked. */
    private static void analyseArrayInto(float[] scans, int threads, Analyses into) {
        if (into.count > 0) {
            analyseArray(scans, into.count, threads, into.display, into.found, into.peakPos, into.peakStartPos,
                    into.peakEndPos, into.area);
        }
    }

    /** The arguments checked. */
    private static void analyseBufferInto(FloatBuffer scans, int threads, Analyses into) {
        if (into.count > 0) {
            try {
                analyseBuffer(scans, scans.position(), into.count, threads, into.display, into.found, into.peakPos,
                        into.peakStartPos, into.peakEndPos, into.area);
            } finally {
                // The buffer's memory stays mapped while its object is reachable.
                Reference.reachabilityFence(scans);
            }
        }
    }

    /**
     * The gain advice of F scans: scan i taken with {@code scanGain[i]}, advised with
     * {@code signalThreshold[i]} and {@code targetSignal[i]}.
     *
     * @throws NullPointerException when an argument is null
     * @throws IllegalArgumentException when the length of {@code scans} is not a multiple of 1200, or
     *     an argument array does not hold one value per scan
     */
    public static Advices adviseF(float[] scans, int[] scanGain, int[] signalThreshold, int[] targetSignal) {
        return advise(false, scans, scanGain, signalThreshold, targetSignal);
    }

    /** The gain advice of T scans, with the arguments of {@link #adviseF}. */
    public static Advices adviseT(float[] scans, int[] scanGain, int[] signalThreshold, int[] targetSignal) {
        return advise(true, scans, scanGain, signalThreshold, targetSignal);
    }

    /**
     * {@link #adviseF(float[], int[], int[], int[])} into advice the caller owns, such as that of
     * {@link Advices#allocate}, made once and reused from call to call: every value is overwritten.
     *
     * @throws NullPointerException when an argument is null
     * @throws IllegalArgumentException as {@link #adviseF(float[], int[], int[], int[])} does, and
     *     when {@code into} is not for as many scans
     */
    public static void adviseF(float[] scans, int[] scanGain, int[] signalThreshold, int[] targetSignal, Advices into) {
        advise(false, scans, scanGain, signalThreshold, targetSignal, into);
    }

    /** The gain advice of T scans into advice the caller owns, with the arguments of {@link #adviseF(float[], int[], int[], int[], Advices)}. */
    public static void adviseT(float[] scans, int[] scanGain, int[] signalThreshold, int[] targetSignal, Advices into) {
        advise(true, scans, scanGain, signalThreshold, targetSignal, into);
    }

    private static Advices advise(boolean tScan, float[] scans, int[] scanGain, int[] signalThreshold,
                                  int[] targetSignal) {
        Advices advices = new Advices(adviceScanCount(scans, scanGain, signalThreshold, targetSignal));
        adviseInto(tScan, scans, scanGain, signalThreshold, targetSignal, advices);
        return advices;
    }

    private static void advise(boolean tScan, float[] scans, int[] scanGain, int[] signalThreshold,
                               int[] targetSignal, Advices into) {
        int count = adviceScanCount(scans, scanGain, signalThreshold, targetSignal);
        Objects.requireNonNull(into, "into is null");
        if (into.code.length != count) {
            throw new IllegalArgumentException("into holds advice for " + into.code.length + " scans, not " + count);
        }
        adviseInto(tScan, scans, scanGain, signalThreshold, targetSignal, into);
    }

    private static int adviceScanCount(float[] scans, int[] scanGain, int[] signalThreshold, int[] targetSignal) {
        Objects.requireNonNull(scans, "scans is null");
        int count = scanCount(scans.length);
        requireOnePerScan(scanGain, "scanGain", count);
        requireOnePerScan(signalThreshold, "signalThreshold", count);
        requireOnePerScan(targetSignal, "targetSignal", count);
        return count;
    }

    /** The arguments checked. */
    private static void adviseInto(boolean tScan, float[] scans, int[] scanGain, int[] signalThreshold,
                                   int[] targetSignal, Advices into) {
        int count = into.code.length;
        if (count > 0) {
            adviseArray(tScan, scans, count, scanGain, signalThreshold, targetSignal, into.code, into.scanAgain,
                    into.suggestScanGain);
        }
    }

    private static int scanCount(int samples) {
        if (samples % SAMPLES != 0) {
            throw new IllegalArgumentException("scans must hold whole scans of " + SAMPLES + " samples, got " + samples
                    + " samples (" + samples / SAMPLES + " scans and " + samples % SAMPLES + " samples)");
        }
        return samples / SAMPLES;
    }

    private static void requireResultsFor(Analyses into, int count) {
        Objects.requireNonNull(into, "into is null");
        if (into.count != count) {
            throw new IllegalArgumentException("into holds results for " + into.count + " scans, not " + count);
        }
    }

    private static void requireCount(int count) {
        if (count < 0) throw new IllegalArgumentException("count must be at least 0, got " + count);
    }

    private static void requireThreads(int threads) {
        if (threads < 1) throw new IllegalArgumentException("threads must be at least 1, got " + threads);
    }

    private static void requireOnePerScan(int[] values, String name, int count) {
        Objects.requireNonNull(values, () -> name + " is null");
        if (values.length != count) {
            throw new IllegalArgumentException(name + " must hold one value per scan, " + count + ", got " + values.length);
        }
    }

    /** count × perScan, refused when a Java array cannot hold that many. */
    private static int cells(int count, int perScan) {
        try {
            return Math.multiplyExact(count, perScan);
        } catch (ArithmeticException tooMany) {
            throw new IllegalArgumentException("scans: " + count + " scans need " + (long) count * perScan
                    + " result values, more than a Java array holds");
        }
    }

    private static native void analyseArray(float[] scans, int count, int threads, float[] display, boolean[] found,
            int[] peakPos, int[] peakStartPos, int[] peakEndPos, float[] area);

    private static native void analyseBuffer(FloatBuffer scans, int firstSample, int count, int threads,
            float[] display, boolean[] found, int[] peakPos, int[] peakStartPos, int[] peakEndPos, float[] area);

    private static native void adviseArray(boolean tScan, float[] scans, int count, int[] scanGain,
            int[] signalThreshold, int[] targetSignal, int[] code, boolean[] scanAgain, int[] suggestScanGain);
}
