package com.velmora.olvo.probes;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.FloatBuffer;

/**
 * One call that would bring down a JVM with an unguarded library, run as the main class of a
 * child JVM. Prints {@code THREW <exception class>} or {@code RETURNED} as its last line; dying
 * instead is what the parent looks for.
 */
public final class ProbeMain {
    private ProbeMain() {}

    static Object call(String probe) throws Exception {
        switch (probe) {
            case "f-null": return ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(null, 100, 3000, 3000);
            case "t-null": return ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(null, 100, 3000, 3000);
            case "algo-null": return ScanResultAnalysisAlgo.algoProcess(null);
            case "f-missing-field": return ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(new float[1200], 100, 3000, 3000);
            case "t-missing-field": return ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(new float[1200], 100, 3000, 3000);
            case "algo-missing-constructor": return ScanResultAnalysisAlgo.algoProcess(new float[1200]);
            case "batch-null": return ScanBatch.analyse((float[]) null, 2);
            case "batch-length-1201": return ScanBatch.analyse(new float[1201], 2);
            case "batch-heap-buffer": return ScanBatch.analyse(FloatBuffer.allocate(2400), 2);
            case "batch-advice-mismatch": return ScanBatch.adviseF(new float[2400], new int[2], new int[2], new int[3]);
            // Straight to the native, past ScanBatch's checks: the native refuses by itself.
            case "batch-native-short-display":
                return batchNative(new float[2400], 2, 4, new float[10], new boolean[10], new int[10], new int[10],
                        new int[10], new float[10]);
            case "batch-native-null-area":
                return batchNative(new float[2400], 2, 4, new float[500], new boolean[10], new int[10], new int[10],
                        new int[10], null);
            case "harness-self-check":
                // Sends this JVM the signal a wild native access raises: the parent must see a crash.
                String pid = Long.toString(ProcessHandle.current().pid());
                new ProcessBuilder("sh", "-c", "kill -SEGV " + pid).inheritIO().start().waitFor();
                Thread.sleep(30_000);
                return null;
            default:
                if (probe.startsWith("algo-length-")) {
                    return ScanResultAnalysisAlgo.algoProcess(new float[Integer.parseInt(probe.substring(12))]);
                }
                throw new IllegalArgumentException("unknown probe " + probe);
        }
    }

    private static Object batchNative(Object... arguments) throws Exception {
        Method analyseArray = ScanBatch.class.getDeclaredMethod("analyseArray", float[].class, int.class, int.class,
                float[].class, boolean[].class, int[].class, int[].class, int[].class, float[].class);
        analyseArray.setAccessible(true);
        try {
            return analyseArray.invoke(null, arguments);
        } catch (InvocationTargetException thrown) {
            throw (Exception) thrown.getCause();
        }
    }

    public static void main(String[] args) throws Exception {
        try {
            call(args[0]);
            System.out.println("RETURNED");
        } catch (Throwable thrown) {
            System.out.println(thrown);
            System.out.println("THREW " + thrown.getClass().getName());
        }
    }
}
