package com.velmora.olvo.tools.scananalysis;

import java.util.ArrayList;
import java.util.List;
import picocli.CommandLine;
import picocli.CommandLine.ParameterException;

/** Which rows of a file are plotted: numbers and ranges as in {@code 1,5,100-120}, rows counted from 1. */
final class PlotRows {
    private final List<long[]> ranges;

    private PlotRows(List<long[]> ranges) {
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
        return new PlotRows(ranges);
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

    boolean contains(long row) {
        for (long[] range : ranges) {
            if (range[0] <= row && row <= range[1]) return true;
        }
        return false;
    }
}
