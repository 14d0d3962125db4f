import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;

/**
 * Writes the example scans of this folder.
 *
 * <pre>
 *   java examples/GenerateExamples.java [DIR]           rewrite the examples in DIR (default: examples/scans)
 *   java examples/GenerateExamples.java --check [DIR]   exit 1 if a file in DIR differs from what it writes
 * </pre>
 *
 * <p>Display index k of the analysis stands for scan positions 4.8k to 4.8k + 4.6, so a bump meant
 * for display index c is centred on scan position 4.8c + 2.3. The noise comes from a seeded
 * {@link Random} and every sample is rounded to whole counts, so the files are the same on every JVM.
 */
public final class GenerateExamples {
    static final int SAMPLES = 1200;
    static final int[] WINDOW_CENTRES = {40, 80, 120, 160, 200};
    static final double SIGMA = 20.0;

    public static void main(String[] args) throws IOException {
        boolean check = args.length > 0 && args[0].equals("--check");
        int next = check ? 1 : 0;
        Path dir = Path.of(args.length > next ? args[next] : "examples/scans");

        Map<String, String> files = new LinkedHashMap<>();
        List<double[]> all = new ArrayList<>();
        for (Example example : examples()) {
            double[] scan = example.samples();
            all.add(scan);
            files.put(example.name() + ".txt", textFile(example.description(), scan));
        }
        files.put("scans.csv", csvFile(all));

        int stale = 0;
        for (Map.Entry<String, String> file : files.entrySet()) {
            Path path = dir.resolve(file.getKey());
            if (!check) {
                Files.writeString(path, file.getValue(), StandardCharsets.UTF_8);
            } else if (!Files.exists(path) || !Files.readString(path, StandardCharsets.UTF_8).equals(file.getValue())) {
                System.err.println(path + " is not what GenerateExamples.java writes; rerun it without --check");
                stale++;
            }
        }
        if (stale > 0) System.exit(1);
    }

    record Example(String name, String description, double[] samples) {}

    static List<Example> examples() {
        double[] amplitudes = {6000, 4500, 8000, 3500, 5500};
        return List.of(
            new Example("clear-peaks",
                "Five Gaussian bumps (sigma 20 scan positions) on the window centres 40, 80, 120, 160, 200\n"
                    + "over a flat baseline of 1000 counts: every window has a peak.",
                bumps(1, 1000, amplitudes, 0, 8)),
            new Example("off-centre-peaks",
                "The same bumps moved 18 display points right of each window centre: inside the\n"
                    + "windows but outside the accepted distance of 15 from the centre.",
                bumps(2, 1000, amplitudes, 18, 8)),
            new Example("weak-scan",
                "A scan taken with too little gain: baseline 100 and bumps of 200, so the largest\n"
                    + "sample is about 300 (below a threshold of 1500; a new gain is advised).",
                bumps(3, 100, new double[] {200, 200, 200, 200, 200}, 0, 2)),
            new Example("flat-scan",
                "A flat scan of 1000 counts without noise: no window has a peak.",
                bumps(4, 1000, new double[5], 0, 0)));
    }

    /** Baseline plus one bump per window, {@code offset} display points from its centre. */
    static double[] bumps(long seed, double baseline, double[] amplitudes, int offset, double noise) {
        Random random = new Random(seed);
        double[] scan = new double[SAMPLES];
        for (int i = 0; i < SAMPLES; i++) {
            double value = baseline + noise * random.nextGaussian();
            for (int w = 0; w < WINDOW_CENTRES.length; w++) {
                double mean = 4.8 * (WINDOW_CENTRES[w] + offset) + 2.3;
                double z = (i - mean) / SIGMA;
                value += amplitudes[w] * StrictMath.exp(-0.5 * z * z);
            }
            scan[i] = Math.max(0, Math.rint(value));
        }
        return scan;
    }

    static String textFile(String description, double[] scan) {
        StringBuilder out = new StringBuilder();
        for (String line : description.split("\n")) out.append("# ").append(line).append('\n');
        out.append("# ").append(SAMPLES).append(" samples; written by GenerateExamples.java.\n");
        for (int i = 0; i < scan.length; i++) {
            out.append((long) scan[i]).append(i % 10 == 9 ? '\n' : ' ');
        }
        return out.toString();
    }

    static String csvFile(List<double[]> scans) {
        StringBuilder out = new StringBuilder();
        out.append("# One scan per row (read with --rows): clear-peaks, off-centre-peaks, weak-scan, flat-scan.\n");
        for (double[] scan : scans) {
            for (int i = 0; i < scan.length; i++) {
                if (i > 0) out.append(',');
                out.append((long) scan[i]);
            }
            out.append('\n');
        }
        return out.toString();
    }
}
