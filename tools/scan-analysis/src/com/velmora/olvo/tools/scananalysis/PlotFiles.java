package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import java.awt.Rectangle;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import org.jfree.chart.ChartUtilities;
import org.jfree.chart.JFreeChart;
import org.jfree.svg.SVGGraphics2D;
import picocli.CommandLine;
import picocli.CommandLine.ParameterException;

/**
 * Where the plots of a run go, and writing them as PNG or SVG. The one scan of a single input file
 * is plotted to OUT itself; otherwise every scan gets OUT-STEM (OUT-STEM-000LINE for rows). Refused up
 * front: inputs whose names would give the same file, a plot that is or could become an input, and a
 * folder that cannot be written.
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
        plots.refuseInputs(commandLine, inputs, rows);
        return plots;
    }

    /** The stem of an input's plots; throws InvalidPathException for a name the locale cannot encode. */
    private static String stemOf(String input) {
        return input.equals(InputReader.STDIN) ? "stdin" : InputReader.stemOf(input);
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
                stem = stemOf(input);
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

    /**
     * Refuses a plot that is, or could become, one of the inputs: an input named as a plot of this
     * run in OUT's folder (whether it exists yet or not: the plot of an earlier scan could be
     * written before it is read), and any file in OUT's folder named as a plot that is the same
     * file as an input, by device and inode (a hard or symbolic link).
     */
    private void refuseInputs(CommandLine commandLine, List<String> inputs, boolean rows) {
        Set<String> wholeStems = new HashSet<>();
        Set<String> severalStems = new HashSet<>();
        Map<Object, String> inputByFile = new HashMap<>();
        Path folder;
        try {
            folder = out.toAbsolutePath().getParent().toRealPath();
            for (String input : inputs) {
                if (input.equals(InputReader.STDIN)) continue;
                Path path;
                try {
                    path = Path.of(input);
                    // An .npy gives one scan or rows, as its array is 1-D or 2-D; text with --rows gives rows.
                    if (!rows || InputReader.isNpy(input)) wholeStems.add(stemOf(input));
                    if (rows || InputReader.isNpy(input)) severalStems.add(stemOf(input));
                } catch (InvalidPathException e) {
                    continue;  // fails when it is read, and cannot be a plot's name
                }
                Object file = fileOf(path);
                if (file != null) inputByFile.putIfAbsent(file, input);
            }
            for (String input : inputs) {
                if (input.equals(InputReader.STDIN)) continue;
                Path path;
                try {
                    path = Path.of(input).toAbsolutePath();
                } catch (InvalidPathException e) {
                    continue;
                }
                Path name = path.getFileName();
                if (name == null || !isPlotName(name.toString(), wholeStems, severalStems)) continue;
                Path parent = path.getParent();
                if (Files.isDirectory(parent) && parent.toRealPath().equals(folder)) {
                    refuseInput(commandLine, input, out.resolveSibling(name.toString()));
                }
            }
            if (inputByFile.isEmpty()) return;
            try (DirectoryStream<Path> plots = Files.newDirectoryStream(folder,
                    entry -> isPlotName(entry.getFileName().toString(), wholeStems, severalStems))) {
                for (Path plot : plots) {
                    String input = inputByFile.get(fileOf(plot));
                    if (input != null) refuseInput(commandLine, input, out.resolveSibling(plot.getFileName().toString()));
                }
            } catch (AccessDeniedException e) {
                // A folder that may be written but not listed: only the names above can be checked.
            }
        } catch (IOException e) {
            throw new ParameterException(commandLine, "--plot " + out + ": cannot check its folder against the inputs: "
                    + e.getMessage());
        }
    }

    /** Whether a file of this name in OUT's folder is, or may become, one of the run's plots. */
    private boolean isPlotName(String name, Set<String> wholeStems, Set<String> severalStems) {
        String outName = out.getFileName().toString();
        if (single && name.equals(outName)) return true;
        int dot = outName.lastIndexOf('.');
        String prefix = outName.substring(0, dot) + "-";
        String extension = outName.substring(dot);
        if (name.length() < prefix.length() + extension.length() || !name.startsWith(prefix)
                || !name.endsWith(extension)) {
            return false;
        }
        String stem = name.substring(prefix.length(), name.length() - extension.length());
        if (!single && wholeStems.contains(stem)) return true;
        int dash = stem.lastIndexOf('-');
        return dash >= 0 && isRowNumber(stem.substring(dash + 1)) && severalStems.contains(stem.substring(0, dash));
    }

    /** The file a path names, following links: its device and inode where the system has them; null if none. */
    private static Object fileOf(Path path) {
        try {
            Object key = Files.readAttributes(path, BasicFileAttributes.class).fileKey();
            return key != null ? key : path.toRealPath();
        } catch (IOException e) {
            return null;
        }
    }

    private static void refuseInput(CommandLine commandLine, String input, Path plot) {
        throw new ParameterException(commandLine, "--plot: the plot " + plot + " could overwrite the input " + input
                + "; choose another name or folder for OUT");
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
