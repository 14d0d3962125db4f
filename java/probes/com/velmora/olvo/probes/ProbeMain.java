package com.velmora.olvo.probes;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo;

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
