package com.velmora.olvo.tools.scananalysis;

import java.util.LinkedHashMap;
import java.util.Map;

/** The exit statuses, and their lines in every command's help. */
final class ExitStatus {
    static final int OK = 0;
    static final int FAILED = 1;
    static final int BAD_INPUT = 2;

    private ExitStatus() {}

    static Map<String, String> help() {
        Map<String, String> help = new LinkedHashMap<>();
        help.put(Integer.toString(OK), "every scan was read and processed");
        help.put(Integer.toString(FAILED),
                "internal error: the native library is missing or failed, or a plot or the results could not be"
                + " written");
        help.put(Integer.toString(BAD_INPUT), "bad input or usage: a file is missing or not a scan, or an option"
                + " is wrong (the other scans are still analysed and printed)");
        return help;
    }
}
