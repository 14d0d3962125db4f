package com.velmora.olvo.testsupport;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;

/**
 * The scans that results are compared on bit for bit: assay scans, with spikes of NaN, ±∞, huge
 * values and whole numbers beyond 2^24; NaNs of other payloads; scans of one special value
 * throughout; whole-number scans beyond 2^24 and beyond the int range; random bit patterns.
 */
public final class DifferentialScans {
    private static final float[] SPECIALS = {Float.NaN, Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY, 3.4e38f,
        -3.4e38f, 1e20f, -3e9f, 2147483520f, 16777218f, -16777218f, 2147483648f, 1e-45f, -0f};
    private static final int[] NAN_PAYLOADS = {0x7fc00001, 0xffc00000, 0x7f800001, 0x7fa00000};

    private DifferentialScans() {}

    public static List<float[]> all(long seed) {
        Random random = new Random(seed);
        List<float[]> scans = new ArrayList<>();
        for (int i = 0; i < 24; i++) {
            float[] scan = TestScans.assay(200 + 100 * i);
            for (int spikes = 1 + random.nextInt(5); spikes > 0; spikes--) {
                scan[random.nextInt(scan.length)] = SPECIALS[random.nextInt(SPECIALS.length)];
            }
            scans.add(scan);
        }
        for (int i = 0; i < 4; i++) {
            float[] scan = TestScans.assay(1000 + 500 * i);
            for (int n = 0; n < 8; n++) {
                scan[random.nextInt(scan.length)] = Float.intBitsToFloat(NAN_PAYLOADS[random.nextInt(NAN_PAYLOADS.length)]);
            }
            scans.add(scan);
        }
        for (float value : new float[] {Float.NaN, Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY, 3.4e38f, -3.4e38f,
                0f, -0f, 2147483648f}) {
            scans.add(filled(value));
        }
        float[] alternating = new float[TestScans.SAMPLES];
        float[] pattern = {Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY, Float.NaN, 5f};
        for (int r = 0; r < alternating.length; r++) alternating[r] = pattern[r % pattern.length];
        scans.add(alternating);
        // Whole numbers beyond 2^24, where not every integer is a float, and beyond the int range.
        for (double baseline : new double[] {16777222.0, 3e8, 5e9}) {
            for (int i = 0; i < 2; i++) {
                float[] scan = TestScans.assay(baseline);
                for (int r = 0; r < scan.length; r++) scan[r] = (float) Math.rint(scan[r] * (1.0 + 0.01 * i));
                scans.add(scan);
            }
        }
        for (int i = 0; i < 6; i++) {
            float[] scan = new float[TestScans.SAMPLES];
            for (int r = 0; r < scan.length; r++) scan[r] = Float.intBitsToFloat(random.nextInt());
            scans.add(scan);
        }
        scans.add(TestScans.withPeaks(1000f, 6000f, TestScans.windowCentres()));
        return scans;
    }

    /** The scans one after another, as the bulk calls take them. */
    public static float[] concatenated(List<float[]> scans) {
        float[] all = new float[scans.size() * TestScans.SAMPLES];
        for (int i = 0; i < scans.size(); i++) System.arraycopy(scans.get(i), 0, all, i * TestScans.SAMPLES, TestScans.SAMPLES);
        return all;
    }

    private static float[] filled(float value) {
        float[] scan = new float[TestScans.SAMPLES];
        Arrays.fill(scan, value);
        return scan;
    }
}
