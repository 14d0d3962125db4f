package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import org.junit.jupiter.api.Test;

class GainAdviceTest {
    enum Variant {
        F, T;

        OptAlgoPreProcessResult advise(float[] samples, int gain, int threshold, int target) {
            return this == F
                    ? ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(samples, gain, threshold, target)
                    : ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(samples, gain, threshold, target);
        }
    }

    /** A 1200-sample scan of small values whose largest sample, at position 600, is {@code largest}. */
    static float[] scanWithLargest(float largest) {
        float[] scan = new float[1200];
        Arrays.fill(scan, Math.min(largest, 0.25f));
        scan[600] = largest;
        return scan;
    }

    static void assertAdvice(OptAlgoPreProcessResult result, int code, boolean scanAgain, int suggestion) {
        assertNotNull(result);
        assertEquals(code, result.code, "code");
        assertEquals(scanAgain, result.scanAgain, "scanAgain");
        assertEquals(suggestion, result.suggestScanGain, "suggestScanGain");
    }

    // The code taken to a factor and straight back: what is suggested when the maximum is 0.
    @ParameterizedTest(name = "code {0}: F back {1}, T back {2}")
    @CsvSource({"1, 1, 1", "10, 10, 10", "50, 50, 50", "100, 100, 100", "127, 127, 127",
                "128, 127, 128", "129, 128, 129", "200, 199, 200", "255, 254, 255"})
    void roundTripOfTheGainCurves(int code, int fBack, int tBack) {
        float[] maximumZero = scanWithLargest(0.9f);
        assertAdvice(Variant.F.advise(maximumZero, code, 3000, 3000), 0, true, fBack);
        assertAdvice(Variant.T.advise(maximumZero, code, 3000, 3000), 0, true, tBack);
    }

    @ParameterizedTest(name = "gain {0}, largest {1}, threshold {2}, target {3}")
    @CsvSource({
        "100, 1500.7, 1499, 3000, false, 100, false, 100",
        "100, 1500.7, 1500, 3000, true,  205, true,  206",
        "200, 1500.7, 3000, 1500, true,  199, true,  200",
        "200, 1500.7, 3000, 3000, true,  255, true,  255",
        "200, 2000,   3000, 500,  true,  45,  true,  45",
        "200, 0.9,    3000, 3000, true,  199, true,  200",
        "100, -5.5,   3000, 3000, true,  1,   true,  1",
        // a target of 0 and a quotient in the millions clamp to the ends of 1..255
        "100, 1500.7, 3000, 0,    true,  1,   true,  1",
        "100, 2,      3000, 2000000000, true, 255, true, 255",
    })
    void wholeAdvice(int gain, float largest, int threshold, int target, boolean fAgain, int fGain,
                     boolean tAgain, int tGain) {
        float[] scan = scanWithLargest(largest);
        assertAdvice(Variant.F.advise(scan, gain, threshold, target), 0, fAgain, fGain);
        assertAdvice(Variant.T.advise(scan, gain, threshold, target), 0, tAgain, tGain);
    }

    @ParameterizedTest
    @ValueSource(ints = {0, 1199, 1201})
    void wrongSampleCountGivesCodeOneAndKeepsTheGain(int count) {
        for (Variant variant : Variant.values()) {
            assertAdvice(variant.advise(new float[count], 77, 3000, 3000), 1, false, 77);
        }
    }

    @Test
    void nullSamplesThrowNullPointerException() {
        for (Variant variant : Variant.values()) {
            NullPointerException error =
                    assertThrows(NullPointerException.class, () -> variant.advise(null, 100, 1, 1));
            assertTrue(error.getMessage().contains("samples"), error.getMessage());
        }
    }

    @Test
    void callersArrayIsUnchanged() {
        float[] scan = scanWithLargest(1500.7f);
        scan[3] = Float.NaN;
        scan[4] = -7.25f;
        float[] before = scan.clone();
        for (Variant variant : Variant.values()) {
            variant.advise(scan, 100, 1500, 3000);
            assertArrayEquals(before, scan);
        }
    }

    static Stream<Arguments> unusualSamples() {
        return Stream.of(
                // NaN never counts, also as the first sample
                Arguments.of("NaN first", new float[] {Float.NaN, 20.9f}, 20),
                Arguments.of("only NaN", new float[] {Float.NaN}, 0),
                // saturating like Java's (int) cast
                Arguments.of("+infinity", new float[] {Float.POSITIVE_INFINITY}, Integer.MAX_VALUE),
                Arguments.of("huge", new float[] {3.0e38f}, Integer.MAX_VALUE),
                Arguments.of("-infinity everywhere", new float[] {Float.NEGATIVE_INFINITY}, Integer.MIN_VALUE),
                Arguments.of("negative", new float[] {-5.5f}, -5));
    }

    // The threshold just below the expected maximum gives no new scan; at the maximum, a new scan.
    @ParameterizedTest(name = "{0}")
    @MethodSource("unusualSamples")
    void unusualSamplesGiveTheSaturatedMaximum(String name, float[] pattern, int maximum) {
        float[] scan = new float[1200];
        Arrays.fill(scan, pattern[pattern.length - 1]);
        System.arraycopy(pattern, 0, scan, 0, pattern.length);
        for (Variant variant : Variant.values()) {
            assertTrue(variant.advise(scan, 100, maximum, 3000).scanAgain, "threshold at the maximum");
            if (maximum != Integer.MIN_VALUE) {
                assertAdvice(variant.advise(scan, 100, maximum - 1, 3000), 0, false, 100);
            }
        }
    }

    @ParameterizedTest
    @ValueSource(ints = {Integer.MIN_VALUE, -1, 0, 256, 300, Integer.MAX_VALUE})
    void extremeGainArgumentsStayWithinTheCodeRange(int extreme) {
        float[] scan = scanWithLargest(1000f);
        for (Variant variant : Variant.values()) {
            // no new scan: the given gain comes back unchanged
            assertAdvice(variant.advise(scan, extreme, 999, 3000), 0, false, extreme);
            for (int[] args : new int[][] {{extreme, 3000, 3000}, {100, extreme, extreme}, {extreme, extreme, extreme}}) {
                OptAlgoPreProcessResult result = variant.advise(scan, args[0], args[1], args[2]);
                assertEquals(0, result.code);
                if (result.scanAgain) {
                    assertTrue(result.suggestScanGain >= 1 && result.suggestScanGain <= 255,
                            "suggestion " + result.suggestScanGain);
                } else {
                    assertEquals(args[0], result.suggestScanGain);
                }
            }
        }
    }

    @Test
    void eachCallReturnsANewObject() {
        float[] scan = scanWithLargest(10f);
        OptAlgoPreProcessResult first = Variant.F.advise(scan, 100, 3000, 3000);
        OptAlgoPreProcessResult second = Variant.F.advise(scan, 100, 3000, 3000);
        assertFalse(first == second);
        assertEquals(first.suggestScanGain, second.suggestScanGain);
    }
}
