import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.SplittableRandom;

/**
 * Writes the tool benchmark's inputs: N assay-like scans of 1200 samples (Gaussian bumps near the
 * five window centres on a baseline, with noise), each sample a decimal with two places.
 *
 *   java GenerateScans.java csv N FILE    one scan per line, comma-separated
 *   java GenerateScans.java npy N FILE    the same scans as a NumPy (N, 1200) float32 array
 *   java GenerateScans.java csv N -       the CSV to standard output (for a pipe)
 */
public final class GenerateScans {
    private static final int SAMPLES = 1200;

    public static void main(String[] args) throws IOException {
        if (args.length != 3 || !(args[0].equals("csv") || args[0].equals("npy"))) {
            System.err.println("usage: java GenerateScans.java csv|npy N FILE|-");
            System.exit(2);
        }
        long scans = Long.parseLong(args[1]);
        try (OutputStream out = args[2].equals("-") ? System.out
                : new BufferedOutputStream(Files.newOutputStream(Path.of(args[2])), 1 << 20)) {
            if (args[0].equals("csv")) {
                writeCsv(scans, out);
            } else {
                writeNpy(scans, out);
            }
        }
    }

    /** Scan {@code index}'s samples in hundredths of a count. */
    static long[] hundredths(long index) {
        SplittableRandom random = new SplittableRandom(index * 0x9E3779B97F4A7C15L + 1);
        double baseline = 800 + random.nextDouble() * 400;
        double[] amplitude = new double[5];
        double[] centre = new double[5];
        for (int w = 0; w < 5; w++) {
            amplitude[w] = random.nextDouble() * 3000;
            centre[w] = (40 + 40 * w + random.nextInt(-10, 11)) * 4.8 + 2.3;
        }
        long[] values = new long[SAMPLES];
        for (int i = 0; i < SAMPLES; i++) {
            double value = baseline + random.nextGaussian() * 15;
            for (int w = 0; w < 5; w++) {
                double d = (i - centre[w]) / 30;
                value += amplitude[w] * Math.exp(-d * d / 2);
            }
            values[i] = Math.round(value * 100);
        }
        return values;
    }

    private static void writeCsv(long scans, OutputStream out) throws IOException {
        byte[] line = new byte[SAMPLES * 24];
        for (long s = 0; s < scans; s++) {
            int at = 0;
            for (long value : hundredths(s)) {
                if (at > 0) line[at++] = ',';
                at = writeHundredths(value, line, at);
            }
            line[at++] = '\n';
            out.write(line, 0, at);
        }
    }

    private static void writeNpy(long scans, OutputStream out) throws IOException {
        String dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + scans + ", " + SAMPLES + "), }";
        int unpadded = 10 + dict.length() + 1;
        String header = dict + " ".repeat((64 - unpadded % 64) % 64) + "\n";
        out.write(new byte[] {(byte) 0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0});
        out.write(new byte[] {(byte) header.length(), (byte) (header.length() >> 8)});
        out.write(header.getBytes(StandardCharsets.ISO_8859_1));
        ByteBuffer row = ByteBuffer.allocate(SAMPLES * Float.BYTES).order(ByteOrder.LITTLE_ENDIAN);
        byte[] text = new byte[24];
        for (long s = 0; s < scans; s++) {
            row.clear();
            for (long value : hundredths(s)) {
                // The float the CSV's decimal reads as.
                int length = writeHundredths(value, text, 0);
                row.putFloat(Float.parseFloat(new String(text, 0, length, StandardCharsets.ISO_8859_1)));
            }
            out.write(row.array());
        }
    }

    private static int writeHundredths(long value, byte[] out, int at) {
        if (value < 0) {
            out[at++] = '-';
            value = -value;
        }
        String whole = Long.toString(value / 100);
        for (int i = 0; i < whole.length(); i++) out[at++] = (byte) whole.charAt(i);
        out[at++] = '.';
        out[at++] = (byte) ('0' + value / 10 % 10);
        out[at++] = (byte) ('0' + value % 10);
        return at;
    }
}
