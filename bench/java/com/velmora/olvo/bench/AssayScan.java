package com.velmora.olvo.bench;

/**
 * The scans the benchmarks analyse: a flat baseline, one Gaussian peak centred on each window and
 * some noise. The same formula and noise as assayScan of tests/support/scan_test_support.hpp,
 * which the C++ benchmark uses.
 */
final class AssayScan {
    private static final double[] PEAK_HEIGHTS = {2000.0, 6000.0, 12000.0, 4000.0, 8000.0};
    private static final double PEAK_SIGMA = 15.0;
    private static final long DEFAULT_SEED = 0x5eed5ca11L;

    private AssayScan() {}

    /** A 1200-sample scan at {@code baseline} counts, noise of 2 % of the baseline. */
    static float[] at(double baseline) {
        Noise noise = new Noise(DEFAULT_SEED);
        float[] scan = new float[1200];
        for (int r = 0; r < scan.length; r++) {
            double value = baseline + 0.02 * baseline * noise.next();
            for (int window = 0; window < 5; window++) {
                // Display centre c lies at scan position 4.8c + 2.3.
                double distance = r - (4.8 * 40.0 * (window + 1) + 2.3);
                value += PEAK_HEIGHTS[window] * Math.exp(-distance * distance / (2.0 * PEAK_SIGMA * PEAK_SIGMA));
            }
            scan[r] = (float) value;
        }
        return scan;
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
