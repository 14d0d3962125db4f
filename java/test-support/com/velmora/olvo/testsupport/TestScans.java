package com.velmora.olvo.testsupport;

/**
 * The scans the tests, probes and benchmarks analyse: Gaussian bumps on a flat level, placed by
 * display index. Display index k stands for scan positions 4.8k to 4.8k + 4.6, so a bump meant for
 * display index c is centred on scan position 4.8c + 2.3.
 */
public final class TestScans {
    public static final int SAMPLES = 1200;
    private static final double PEAK_SIGMA = 15.0;
    private static final double[] ASSAY_PEAK_HEIGHTS = {2000.0, 6000.0, 12000.0, 4000.0, 8000.0};
    private static final long ASSAY_SEED = 0x5eed5ca11L;

    private TestScans() {}

    /** The five window centres of the display curve, in window order. */
    public static int[] windowCentres() {
        return new int[] {40, 80, 120, 160, 200};
    }

    /** The scan position at the middle of display index {@code displayIndex}. */
    public static double scanPosition(double displayIndex) {
        return 4.8 * displayIndex + 2.3;
    }

    /** A flat scan at {@code level} with a bump of {@code height} (sigma 15 scan positions) at each display index. */
    public static float[] withPeaks(float level, float height, int... displayCentres) {
        float[] scan = new float[SAMPLES];
        for (int r = 0; r < scan.length; r++) {
            double value = level;
            for (int centre : displayCentres) value += height * bump(r, centre);
            scan[r] = (float) value;
        }
        return scan;
    }

    /**
     * An assay-like scan: {@code baseline} counts with noise of 2 % of it, and one bump on each window
     * centre, 2000, 6000, 12000, 4000 and 8000 counts high. The same formula and noise as the C++
     * benchmark's assay scan, so both analyse the same samples.
     */
    public static float[] assay(double baseline) {
        Noise noise = new Noise(ASSAY_SEED);
        int[] centres = windowCentres();
        float[] scan = new float[SAMPLES];
        for (int r = 0; r < scan.length; r++) {
            double value = baseline + 0.02 * baseline * noise.next();
            for (int window = 0; window < centres.length; window++) {
                value += ASSAY_PEAK_HEIGHTS[window] * bump(r, centres[window]);
            }
            scan[r] = (float) value;
        }
        return scan;
    }

    private static double bump(int scanPosition, int displayCentre) {
        double distance = scanPosition - scanPosition(displayCentre);
        return Math.exp(-distance * distance / (2.0 * PEAK_SIGMA * PEAK_SIGMA));
    }

    /** xorshift64*: roughly normal, mean 0, standard deviation 1, from four uniforms. */
    private static final class Noise {
        private long state;

        Noise(long seed) {
            state = seed;
        }

        double next() {
            double sum = 0.0;
            for (int i = 0; i < 4; i++) sum += uniform();
            return (sum - 2.0) * 1.7320508075688772;
        }

        private double uniform() {
            state ^= state >>> 12;
            state ^= state << 25;
            state ^= state >>> 27;
            return ((state * 0x2545F4914F6CDD1DL) >>> 11) * 0x1.0p-53;
        }
    }
}
