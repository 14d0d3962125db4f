package com.velmora.olvo.tools.scananalysis;

import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.LongAccumulator;
import java.util.concurrent.atomic.LongAdder;
import picocli.CommandLine;
import picocli.CommandLine.ParameterException;

/**
 * Which rows of a file are plotted: numbers and ranges as in {@code 1,5,100-120}, rows counted from
 * 1; and, once the run is over, which of them no file could give. The workers of a run ask about
 * their scans at once, so what they are told is kept thread-safe.
 */
final class PlotRows {
    private final String text;
    private final List<long[]> ranges;
    // The last row holding a scan, by file (its label), and how many scans were chosen.
    private final Map<String, LongAccumulator> lastRows = new ConcurrentHashMap<>();
    private final LongAdder chosen = new LongAdder();

    private PlotRows(String text, List<long[]> ranges) {
        this.text = text;
        this.ranges = ranges;
    }

    static PlotRows parse(CommandLine commandLine, String text) {
        List<long[]> ranges = new ArrayList<>();
        for (String part : text.split(",", -1)) {
            int dash = part.indexOf('-', 1);
            long first = number(commandLine, text, dash < 0 ? part : part.substring(0, dash));
            long last = dash < 0 ? first : number(commandLine, text, part.substring(dash + 1));
            if (last < first) {
                throw new ParameterException(commandLine, "--plot-rows " + text + ": the range " + part
                        + " ends before it starts");
            }
            ranges.add(new long[] {first, last});
        }
        return new PlotRows(text, ranges);
    }

    private static long number(CommandLine commandLine, String text, String number) {
        long value = -1;
        if (number.matches("[0-9]{1,18}")) value = Long.parseLong(number);
        if (value < 1) {
            throw new ParameterException(commandLine, "--plot-rows " + text + ": '" + number
                    + "' is not a row number (rows count from 1); expected numbers and ranges such as 1,5,100-120");
        }
        return value;
    }

    private boolean contains(long row) {
        for (long[] range : ranges) {
            if (range[0] <= row && row <= range[1]) return true;
        }
        return false;
    }

    /** Whether to plot {@code scan}, one of the rows of a file; noted for {@link #problems}. */
    boolean choose(Scan scan) {
        String file = scan.label().substring(0, scan.label().lastIndexOf(':'));
        lastRows.computeIfAbsent(file, key -> new LongAccumulator(Math::max, 0)).accumulate(scan.row());
        boolean plotted = contains(scan.row());
        if (plotted) chosen.increment();
        return plotted;
    }

    /**
     * After the run: for each file of rows (in the order of {@code inputs}), the rows asked for
     * that lie wholly past its last scan; or, when no scan at all was chosen, that nothing was
     * plotted. Empty when every row asked for could be plotted somewhere.
     */
    List<String> problems(List<String> inputs) {
        List<String> files = new ArrayList<>(lastRows.keySet());
        files.sort(Comparator.comparingInt(file -> inputs.indexOf(file.equals("<stdin>") ? InputReader.STDIN : file)));
        List<String> problems = new ArrayList<>();
        for (String file : files) {
            long lastRow = lastRows.get(file).get();
            List<String> past = new ArrayList<>();
            boolean one = true;
            for (long[] range : ranges) {
                if (range[0] <= lastRow) continue;
                past.add(range[0] == range[1] ? Long.toString(range[0]) : range[0] + "-" + range[1]);
                one = past.size() == 1 && range[0] == range[1];
            }
            if (past.isEmpty()) continue;
            problems.add("--plot-rows " + text + ": " + (one ? "row " : "rows ") + String.join(", ", past)
                    + (one ? " is" : " are") + " past the end of " + file + ", whose last scan is row " + lastRow);
        }
        if (problems.isEmpty() && chosen.sum() == 0) {
            problems.add("--plot-rows " + text + ": " + (lastRows.isEmpty()
                    ? "no file of rows (--rows, or a 2-D .npy) gave a scan, so no row was plotted"
                    : "none of the rows chosen holds a scan, so no row was plotted"));
        }
        return problems;
    }
}
