package com.velmora.olvo.tools.scananalysis;

import java.io.PrintStream;
import java.util.Locale;

/**
 * The progress bar of a batch on standard error (only when it is a terminal) and the closing
 * summary. Safe to call from the worker threads.
 */
final class Progress {
    private static final int BAR_WIDTH = 30;
    private static final long REDRAW_NANOS = 100_000_000L;

    private final PrintStream err;
    private final boolean bar;
    private final boolean rows;
    private final long start = System.nanoTime();
    private int inputsLeft;
    private int found;
    private int done;
    private long lastDrawn;
    private int drawnWidth;

    /** With {@code rows} an input holds any number of scans, else exactly one. */
    Progress(PrintStream err, boolean bar, boolean rows, int inputs) {
        this.err = err;
        this.bar = bar;
        this.rows = rows;
        this.inputsLeft = inputs;
    }

    /** One input has been read and held {@code scans} scans (or failures). */
    synchronized void inputRead(int scans) {
        inputsLeft--;
        found += scans;
        draw();
    }

    /** One scan is finished, analysed or failed. */
    synchronized void scanDone() {
        done++;
        draw();
    }

    /** Removes the bar so that the summary and the failures start on a clean line. */
    synchronized void clear() {
        if (drawnWidth > 0) err.print("\r" + " ".repeat(drawnWidth) + "\r");
        err.flush();
        drawnWidth = 0;
    }

    double elapsedSeconds() {
        return (System.nanoTime() - start) / 1e9;
    }

    /** The closing line: how many scans, how many failed, how fast. */
    static String summary(int scans, int failures, double seconds) {
        double rate = seconds > 0 ? (scans - failures) / seconds : 0;
        return String.format(Locale.ROOT, "%d %s, %d analysed, %d failed, %.2f s (%.1f scans/s)",
                scans, scans == 1 ? "scan" : "scans", scans - failures, failures, seconds, rate);
    }

    private void draw() {
        if (!bar) return;
        long now = System.nanoTime();
        if (lastDrawn != 0 && now - lastDrawn < REDRAW_NANOS) return;
        lastDrawn = now;
        // An unread input counts as one scan; with rows it may hold more, shown by a "+".
        int total = Math.max(found + inputsLeft, 1);
        int filled = (int) ((long) BAR_WIDTH * Math.min(done, total) / total);
        String line = String.format(Locale.ROOT, "[%s%s] %d/%d%s scans",
                "#".repeat(filled), "-".repeat(BAR_WIDTH - filled), done, total, rows && inputsLeft > 0 ? "+" : "");
        err.print("\r" + line + " ".repeat(Math.max(0, drawnWidth - line.length())));
        err.flush();
        drawnWidth = line.length();
    }
}
