package com.velmora.olvo.batch;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.DifferentialScans;
import com.velmora.olvo.testsupport.SameResults;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.FloatBuffer;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** ScanBatch against the three single-scan methods, bit for bit, and its refusals. */
class ScanBatchTest {
    static final List<float[]> SCANS = DifferentialScans.all(20270103L);
    static final float[] ALL = DifferentialScans.concatenated(SCANS);
    static final int COUNT = SCANS.size();
    static final List<AlgoProcessResult> EXPECTED = new ArrayList<>();

    static {
        for (float[] scan : SCANS) EXPECTED.add(ScanResultAnalysisAlgo.algoProcess(scan));
    }

    static void assertSameAsAlgoProcess(ScanBatch.Analyses analyses) {
        assertEquals(COUNT, analyses.count);
        assertEquals(COUNT * ScanBatch.DISPLAY_POINTS, analyses.display.length);
        for (int i = 0; i < COUNT; i++) assertNull(SameResults.difference(EXPECTED.get(i), analyses, i));
    }

    /** The scans in a direct buffer of the native byte order, after `before` floats that are not scans. */
    static FloatBuffer direct(float[] scans, int before) {
        FloatBuffer buffer = ByteBuffer.allocateDirect(4 * (before + scans.length)).order(ByteOrder.nativeOrder())
                .asFloatBuffer();
        buffer.put(new float[before]).put(scans).position(before);
        return buffer;
    }

    @ParameterizedTest(name = "{0} threads")
    @ValueSource(ints = {1, 3, 16})
    void analysesEqualAlgoProcessBitForBit(int threads) {
        assertSameAsAlgoProcess(ScanBatch.analyse(ALL.clone(), threads));
    }

    @ParameterizedTest(name = "{0} threads")
    @ValueSource(ints = {1, 4})
    void aDirectBufferIsAnalysedFromItsPositionToItsLimit(int threads) {
        FloatBuffer buffer = direct(ALL, ScanBatch.SAMPLES + 7);
        int position = buffer.position();
        assertSameAsAlgoProcess(ScanBatch.analyse(buffer, threads));
        assertEquals(position, buffer.position());
        // A mapped-file view: read-only, the float view of a byte buffer at an offset.
        ByteBuffer bytes = ByteBuffer.allocateDirect(64 + 4 * ALL.length).order(ByteOrder.nativeOrder());
        bytes.position(64);
        bytes.slice().order(ByteOrder.nativeOrder()).asFloatBuffer().put(ALL);
        FloatBuffer view = bytes.asReadOnlyBuffer().order(ByteOrder.nativeOrder()).position(64).slice()
                .order(ByteOrder.nativeOrder()).asFloatBuffer();
        assertSameAsAlgoProcess(ScanBatch.analyse(view, threads));
    }

    @Test
    void moreScansThanOneStretchEqualAlgoProcess() {
        // Beyond the scans held at once (1024 per thread): every stretch lands in its own rows.
        int copies = 2100 / COUNT + 1;
        float[] many = new float[copies * ALL.length];
        for (int c = 0; c < copies; c++) System.arraycopy(ALL, 0, many, c * ALL.length, ALL.length);
        for (int threads : new int[] {1, 2}) {
            ScanBatch.Analyses analyses = ScanBatch.analyse(many, threads);
            for (int i = 0; i < analyses.count; i++) {
                assertNull(SameResults.difference(EXPECTED.get(i % COUNT), analyses, i));
            }
        }
    }

    @Test
    void adviceEqualsTheSingleScanMethods() {
        Random random = new Random(7);
        int[] gain = new int[COUNT];
        int[] threshold = new int[COUNT];
        int[] target = new int[COUNT];
        int[] extremes = {Integer.MIN_VALUE, -1, 0, 1, 255, 256, Integer.MAX_VALUE};
        for (int i = 0; i < COUNT; i++) {
            gain[i] = i < extremes.length ? extremes[i] : random.nextInt(300) - 20;
            threshold[i] = i % 9 == 0 ? extremes[i % extremes.length] : random.nextInt(70000) - 1000;
            target[i] = i % 7 == 0 ? extremes[(i + 3) % extremes.length] : random.nextInt(70000);
        }
        ScanBatch.Advices f = ScanBatch.adviseF(ALL, gain, threshold, target);
        ScanBatch.Advices t = ScanBatch.adviseT(ALL, gain, threshold, target);
        for (int i = 0; i < COUNT; i++) {
            float[] scan = SCANS.get(i);
            OptAlgoPreProcessResult fOne = ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(scan, gain[i], threshold[i], target[i]);
            OptAlgoPreProcessResult tOne = ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(scan, gain[i], threshold[i], target[i]);
            assertNull(SameResults.difference(fOne, f, i));
            assertNull(SameResults.difference(tOne, t, i));
        }
    }

    @Test
    void noScansGiveEmptyResults() {
        ScanBatch.Analyses analyses = ScanBatch.analyse(new float[0], 4);
        assertEquals(0, analyses.count);
        assertEquals(0, analyses.display.length + analyses.found.length + analyses.area.length);
        assertEquals(0, ScanBatch.analyse(direct(new float[0], 3), 1).count);
        assertEquals(0, ScanBatch.adviseT(new float[0], new int[0], new int[0], new int[0]).code.length);
    }

    @Test
    void anInterruptedThreadStillGetsEveryResult() {
        Thread.currentThread().interrupt();
        try {
            assertSameAsAlgoProcess(ScanBatch.analyse(ALL, 4));
            assertTrue(Thread.currentThread().isInterrupted(), "the interrupt is left for the caller");
        } finally {
            Thread.interrupted();
        }
    }

    @Test
    void severalJavaThreadsEachWithSeveralNativeThreads() throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            List<Callable<Void>> callers = new ArrayList<>();
            for (int caller = 0; caller < 4; caller++) {
                int threads = 2 + caller;
                boolean buffer = caller % 2 == 1;
                callers.add(() -> {
                    for (int round = 0; round < 3; round++) {
                        assertSameAsAlgoProcess(buffer ? ScanBatch.analyse(direct(ALL, 0), threads)
                                : ScanBatch.analyse(ALL, threads));
                    }
                    return null;
                });
            }
            for (Future<Void> done : pool.invokeAll(callers)) done.get();
        } finally {
            pool.shutdownNow();
        }
    }

    static Stream<Arguments> refusals() {
        float[] two = new float[2 * ScanBatch.SAMPLES];
        int[] twoValues = new int[2];
        return Stream.of(
                refusal("null scans", NullPointerException.class, "scans", () -> ScanBatch.analyse((float[]) null, 1)),
                refusal("null buffer", NullPointerException.class, "scans", () -> ScanBatch.analyse((FloatBuffer) null, 1)),
                refusal("1199 samples", IllegalArgumentException.class, "scans", () -> ScanBatch.analyse(new float[1199], 1)),
                refusal("2401 samples", IllegalArgumentException.class, "scans", () -> ScanBatch.analyse(new float[2401], 1)),
                refusal("0 threads", IllegalArgumentException.class, "threads", () -> ScanBatch.analyse(two, 0)),
                refusal("-5 threads", IllegalArgumentException.class, "threads", () -> ScanBatch.analyse(two, -5)),
                refusal("0 threads, buffer", IllegalArgumentException.class, "threads",
                        () -> ScanBatch.analyse(direct(two, 0), 0)),
                refusal("heap buffer", IllegalArgumentException.class, "direct", () -> ScanBatch.analyse(FloatBuffer.wrap(two), 1)),
                refusal("foreign byte order", IllegalArgumentException.class, "byte order", () -> ScanBatch.analyse(
                        ByteBuffer.allocateDirect(4 * two.length).order(foreignOrder()).asFloatBuffer(), 1)),
                refusal("buffer of 1201 remaining", IllegalArgumentException.class, "scans",
                        () -> ScanBatch.analyse(direct(new float[1201], 0), 1)),
                refusal("advice: null scans", NullPointerException.class, "scans",
                        () -> ScanBatch.adviseF(null, twoValues, twoValues, twoValues)),
                refusal("advice: null gains", NullPointerException.class, "scanGain",
                        () -> ScanBatch.adviseF(two, null, twoValues, twoValues)),
                refusal("advice: null thresholds", NullPointerException.class, "signalThreshold",
                        () -> ScanBatch.adviseT(two, twoValues, null, twoValues)),
                refusal("advice: null targets", NullPointerException.class, "targetSignal",
                        () -> ScanBatch.adviseT(two, twoValues, twoValues, null)),
                refusal("advice: 1201 samples", IllegalArgumentException.class, "scans",
                        () -> ScanBatch.adviseT(new float[1201], twoValues, twoValues, twoValues)),
                refusal("advice: one gain for two scans", IllegalArgumentException.class, "scanGain",
                        () -> ScanBatch.adviseF(two, new int[1], twoValues, twoValues)),
                refusal("advice: three thresholds", IllegalArgumentException.class, "signalThreshold",
                        () -> ScanBatch.adviseF(two, twoValues, new int[3], twoValues)),
                refusal("advice: no targets", IllegalArgumentException.class, "targetSignal",
                        () -> ScanBatch.adviseT(two, twoValues, twoValues, new int[0])));
    }

    static Arguments refusal(String name, Class<? extends Throwable> type, String named, Executable call) {
        return Arguments.of(name, type, named, call);
    }

    static ByteOrder foreignOrder() {
        return ByteOrder.nativeOrder() == ByteOrder.LITTLE_ENDIAN ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN;
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refusals")
    void badArgumentsAreRefusedByName(String name, Class<? extends Throwable> type, String named, Executable call) {
        Throwable thrown = assertThrows(type, call);
        assertTrue(thrown.getMessage().contains(named), thrown::getMessage);
    }

    // The natives check what ScanBatch checked before them: a call that bypasses it is refused too.
    static Stream<Arguments> nativeRefusals() {
        float[] two = new float[2 * ScanBatch.SAMPLES];
        return Stream.of(
                Arguments.of("display too short", IllegalArgumentException.class, "display", (Object[]) new Object[] {
                    two, 2, 1, new float[499], new boolean[10], new int[10], new int[10], new int[10], new float[10]}),
                Arguments.of("count beyond the scans", IllegalArgumentException.class, "scans", new Object[] {
                    two, 3, 1, new float[750], new boolean[15], new int[15], new int[15], new int[15], new float[15]}),
                Arguments.of("null area", NullPointerException.class, "area", new Object[] {
                    two, 2, 2, new float[500], new boolean[10], new int[10], new int[10], new int[10], null}),
                Arguments.of("0 threads", IllegalArgumentException.class, "threads", new Object[] {
                    two, 2, 0, new float[500], new boolean[10], new int[10], new int[10], new int[10], new float[10]}),
                // More scans than a Java array holds samples of; and a count whose samples wrap round a
                // 32-bit size_t to one scan's (2^28 + 1 scans × 1200 = 2^32 × 75 + 1200).
                Arguments.of("count near Integer.MAX_VALUE / 1200", IllegalArgumentException.class,
                    "count is " + (Integer.MAX_VALUE / 1200 + 1), new Object[] {
                    two, Integer.MAX_VALUE / 1200 + 1, 1, new float[500], new boolean[10], new int[10], new int[10],
                    new int[10], new float[10]}),
                Arguments.of("count whose samples wrap a 32-bit size_t", IllegalArgumentException.class,
                    "count is " + ((1 << 28) + 1), new Object[] {
                    new float[1200], (1 << 28) + 1, 1, new float[250], new boolean[5], new int[5], new int[5],
                    new int[5], new float[5]}));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("nativeRefusals")
    void theNativesRefuseInconsistentArrays(String name, Class<? extends Throwable> type, String named, Object[] arguments)
            throws Exception {
        Method analyseArray = ScanBatch.class.getDeclaredMethod("analyseArray", float[].class, int.class, int.class,
                float[].class, boolean[].class, int[].class, int[].class, int[].class, float[].class);
        analyseArray.setAccessible(true);
        InvocationTargetException thrown = assertThrows(InvocationTargetException.class,
                () -> analyseArray.invoke(null, arguments));
        assertEquals(type, thrown.getCause().getClass());
        assertTrue(thrown.getCause().getMessage().contains(named), thrown.getCause()::getMessage);
    }

    @Test
    void theBufferNativeRefusesABufferShorterThanTheCount() throws Exception {
        Method analyseBuffer = ScanBatch.class.getDeclaredMethod("analyseBuffer", FloatBuffer.class, int.class,
                int.class, int.class, float[].class, boolean[].class, int[].class, int[].class, int[].class, float[].class);
        analyseBuffer.setAccessible(true);
        FloatBuffer one = direct(new float[ScanBatch.SAMPLES], 0);
        InvocationTargetException thrown = assertThrows(InvocationTargetException.class, () -> analyseBuffer.invoke(
                null, one, 1, 1, 1, new float[250], new boolean[5], new int[5], new int[5], new int[5], new float[5]));
        assertEquals(IllegalArgumentException.class, thrown.getCause().getClass());
        assertTrue(thrown.getCause().getMessage().contains("fewer than 1 scans"), thrown.getCause()::getMessage);
    }
}
