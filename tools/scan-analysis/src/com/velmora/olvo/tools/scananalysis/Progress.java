package com.velmora.olvo.tools.scananalysis;

import java.io.PrintStream;
import java.util.Locale;
import java.util.function.LongSupplier;

/**
 * The progress bar of a batch on standard error (only when it is a terminal) and the closing
 * summary. The reading thread reports where it is in the inputs, down to the bytes of the one it
 * reads; the thread that writes the results reports finished scans and draws.
 */
final class Progress {
    private static final int BAR_WIDTH = 30;
    private static final long REDRAW_NANOS = 100_000_000L;

    private final PrintStream err;
    private final boolean bar;
    private final int inputs;
    private final boolean oneScanPerInput;
    private final long start = System.nanoTime();
    // Written by the reading thread.
    private volatile int inputsRead;
    private volatile long inputSize = -1;
    private volatile LongSupplier inputBytesRead = () -> 0;
    // Written by the writing thread.
    private long done;
    private long lastDrawn;
    private int drawnWidth;

    /** With {@code oneScanPerInput} the bar counts scans out of the inputs, else it follows the bytes read. */
    Progress(PrintStream err, boolean bar, int inputs, boolean oneScanPerInput) {
        this.err = err;
        this.bar = bar;
        this.inputs = inputs;
        this.oneScanPerInput = oneScanPerInput;
    }

    /** An input is being read: {@code size} bytes (-1 when unknown), of which {@code bytesRead} are read so far. */
    void reading(long size, LongSupplier bytesRead) {
        inputSize = size;
        inputBytesRead = bytesRead;
    }

    void inputRead() {
        inputSize = -1;
        inputBytesRead = () -> 0;
        inputsRead++;
    }

    /** {@code scans} more scans are finished, analysed or failed. */
    void scansDone(int scans) {
        done += scans;
        draw();
    }

    /** Draws the bar if it is time, also while no scan finishes. */
    void draw() {
        if (!bar) return;
        long now = System.nanoTime();
        if (lastDrawn != 0 && now - lastDrawn < REDRAW_NANOS) return;
        lastDrawn = now;
        double fraction;
        String count;
        if (oneScanPerInput) {
            fraction = inputs == 0 ? 1 : (double) done / inputs;
            count = done + "/" + inputs;
        } else {
            long size = inputSize;
            double current = size > 0 ? Math.min(1, (double) inputBytesRead.getAsLong() / size) : 0;
            fraction = inputs == 0 ? 1 : (inputsRead + current) / inputs;
            count = Long.toString(done);
        }
        int filled = (int) Math.min(BAR_WIDTH, Math.max(0, BAR_WIDTH * fraction));
        String line = String.format(Locale.ROOT, "[%s%s] %s scans", "#".repeat(filled), "-".repeat(BAR_WIDTH - filled),
                count);
        err.print("\r" + line + " ".repeat(Math.max(0, drawnWidth - line.length())));
        err.flush();
        drawnWidth = line.length();
    }

    /** Removes the bar so that a message starts on a clean line; a later draw puts it back. */
    void clear() {
        if (drawnWidth > 0) err.print("\r" + " ".repeat(drawnWidth) + "\r");
        err.flush();
        drawnWidth = 0;
    }

    double elapsedSeconds() {
        return (System.nanoTime() - start) / 1e9;
    }

    /** The closing line: how many scans, how many failed, how fast. */
    static String summary(long scans, long failures, double seconds) {
        double rate = seconds > 0 ? (scans - failures) / seconds : 0;
        return String.format(Locale.ROOT, "%d %s, %d analysed, %d failed, %.2f s (%.1f scans/s)",
                scans, scans == 1 ? "scan" : "scans", scans - failures, failures, seconds, rate);
    }
}
