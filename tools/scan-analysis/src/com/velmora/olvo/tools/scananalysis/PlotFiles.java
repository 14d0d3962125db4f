package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import java.awt.Rectangle;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import org.jfree.chart.ChartUtilities;
import org.jfree.chart.JFreeChart;
import org.jfree.svg.SVGGraphics2D;
import picocli.CommandLine;
import picocli.CommandLine.ParameterException;

/**
 * Where the plots of a run go, and writing them as PNG or SVG. The one scan of a single input file
 * is plotted to OUT itself; otherwise every scan gets OUT-STEM (OUT-STEM-000LINE for rows), and inputs
 * whose names would give the same file are refused up front, as is a folder that cannot be written.
 */
final class PlotFiles {
    private static final int WIDTH = 1200;
    private static final int HEIGHT = 640;
    static final int ROW_DIGITS = 6;

    private final Path out;
    private final boolean svg;
    private final boolean single;

    private PlotFiles(Path out, boolean svg, boolean single) {
        this.out = out;
        this.svg = svg;
        this.single = single;
    }

    static PlotFiles of(CommandLine commandLine, Path out, List<String> inputs, boolean rows) {
        String name = out.getFileName() == null ? "" : out.getFileName().toString().toLowerCase(Locale.ROOT);
        if (!name.endsWith(".png") && !name.endsWith(".svg")) {
            throw new ParameterException(commandLine, "--plot " + out + ": the file name must end in .png or .svg");
        }
        Path folder = out.toAbsolutePath().getParent();
        if (folder != null && !Files.isDirectory(folder)) {
            throw new ParameterException(commandLine, "--plot " + out + ": the folder " + folder + " does not exist");
        }
        if (folder != null && !Files.isWritable(folder)) {
            throw new ParameterException(commandLine, "--plot " + out + ": the folder " + folder + " cannot be written");
        }
        PlotFiles plots = new PlotFiles(out, name.endsWith(".svg"), inputs.size() == 1 && !rows);
        if (!plots.single) plots.refuseCollisions(commandLine, inputs, rows);
        return plots;
    }

    /**
     * Refuses inputs whose plots could go to the same file. Before reading, an input's scans are not
     * known: a text file gives one plot, OUT-STEM, and with --rows one per line, OUT-STEM-LINE; a
     * {@code .npy} file either, as its array is 1-D or 2-D. So OUT-a-000002 of a.csv's second row
     * and of a-000002.npy collide, and are refused.
     */
    private void refuseCollisions(CommandLine commandLine, List<String> inputs, boolean rows) {
        Map<Path, String> taken = new HashMap<>();
        List<String> stems = new ArrayList<>();
        for (String input : inputs) {
            String stem;
            Path path;
            try {
                stem = input.equals(InputReader.STDIN) ? "stdin" : InputReader.stemOf(input);
                path = pathFor(stem, 0);
            } catch (InvalidPathException e) {
                throw new ParameterException(commandLine, "--plot: " + input + ": " + InputReader.UNENCODABLE);
            }
            stems.add(stem);
            String other = taken.putIfAbsent(path, input);
            if (other != null) refuse(commandLine, other, input, "would", path);
        }
        Map<String, Integer> severalByStem = new HashMap<>();  // the stems are distinct by now
        for (int several = 0; several < inputs.size(); several++) {
            if (rows || InputReader.isNpy(inputs.get(several))) severalByStem.put(stems.get(several), several);
        }
        for (int one = 0; one < inputs.size(); one++) {
            if (rows && !InputReader.isNpy(inputs.get(one))) continue;  // gives rows only
            String stem = stems.get(one);
            int dash = stem.lastIndexOf('-');  // row numbers hold no '-': the only place STEM-ROW can split
            if (dash < 0 || !isRowNumber(stem.substring(dash + 1))) continue;
            Integer several = severalByStem.get(stem.substring(0, dash));
            if (several != null && several != one) {
                refuse(commandLine, inputs.get(Math.min(one, several)), inputs.get(Math.max(one, several)), "could",
                        pathFor(stem, 0));
            }
        }
    }

    private static void refuse(CommandLine commandLine, String first, String second, String may, Path path) {
        throw new ParameterException(commandLine, "--plot: " + first + " and " + second
                + " " + may + " both be plotted to " + path + "; rename one or plot them separately");
    }

    /** Whether {@code text} is how a row's number is written in its plot's name. */
    private static boolean isRowNumber(String text) {
        if (text.isEmpty() || text.length() > 18 || !text.chars().allMatch(c -> c >= '0' && c <= '9')) return false;
        long row = Long.parseLong(text);
        return row > 0 && rowNumber(row).equals(text);
    }

    private static String rowNumber(long row) {
        return String.format(Locale.ROOT, "%0" + ROW_DIGITS + "d", row);
    }

    /**
     * The file a scan with this stem and row (0: a whole file) is plotted to. Row numbers have at
     * least {@link #ROW_DIGITS} digits, so that a listing sorts the plots of a file in row order.
     */
    Path pathFor(String stem, long row) {
        if (single && row == 0) return out;
        String name = out.getFileName().toString();
        int dot = name.lastIndexOf('.');
        String number = row == 0 ? "" : "-" + rowNumber(row);
        return out.resolveSibling(name.substring(0, dot) + "-" + stem + number + name.substring(dot));
    }

    void write(Scan scan, AlgoProcessResult analysis) throws ToolException {
        Path path = pathFor(scan.stem(), scan.row());
        JFreeChart chart = CurvePlot.create(scan.label(), analysis);
        try {
            if (svg) {
                SVGGraphics2D graphics = new SVGGraphics2D(WIDTH, HEIGHT);
                chart.draw(graphics, new Rectangle(WIDTH, HEIGHT));
                Files.writeString(path, graphics.getSVGDocument(), StandardCharsets.UTF_8);
            } else {
                try (OutputStream stream = Files.newOutputStream(path)) {
                    ChartUtilities.writeChartAsPNG(stream, chart, WIDTH, HEIGHT);
                }
            }
        } catch (IOException e) {
            String reason = e instanceof NoSuchFileException ? "its folder does not exist"
                    : e instanceof AccessDeniedException ? "permission denied" : String.valueOf(e.getMessage());
            throw new ToolException("cannot write the plot " + path + ": " + reason, e);
        }
    }
}
