package com.velmora.olvo.probes;

import com.velmora.olvo.testsupport.TestScans;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;

/** A fixed, varied set of scans: clean peaks, noise, and the broken values a scanner can send. */
final class Scans {
    private Scans() {}

    static List<float[]> varied(long seed, int count) {
        Random random = new Random(seed);
        int[] centres = TestScans.windowCentres();
        List<float[]> scans = new ArrayList<>();
        for (int i = 0; i < count; i++) {
            float[] scan = TestScans.withPeaks(random.nextFloat() * 60000f, 500f + random.nextFloat() * 8000f,
                    centres[random.nextInt(5)], centres[random.nextInt(5)] + random.nextInt(9) - 4);
            switch (i % 6) {
                case 0 -> {
                    for (int r = 0; r < scan.length; r++) scan[r] += (float) random.nextGaussian() * 40f;
                }
                case 1 -> {
                    scan[random.nextInt(1200)] = Float.NaN;
                    scan[random.nextInt(1200)] = Float.POSITIVE_INFINITY;
                    scan[random.nextInt(1200)] = Float.NEGATIVE_INFINITY;
                }
                case 2 -> {
                    for (int r = 0; r < scan.length; r++) scan[r] = Float.intBitsToFloat(random.nextInt());
                }
                case 3 -> Arrays.fill(scan, i % 12 == 3 ? Float.NaN : 3.0e38f);
                case 4 -> {
                    for (int r = 0; r < scan.length; r++) scan[r] = -scan[r] * 1.0e5f;
                }
                default -> { }
            }
            scans.add(scan);
        }
        return scans;
    }
}
