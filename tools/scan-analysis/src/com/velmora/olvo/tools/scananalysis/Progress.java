package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.List;
import java.util.Locale;
import java.util.function.LongSupplier;

/**
 * The progress line of a batch on standard error (only when it is a terminal) and the closing
 * summary. The line shows the share of the inputs' bytes read (when their sizes are known: no
 * pipe among them), the scans finished, their rate and the file being read. The reading thread
 * reports where it is in the inputs, down to the bytes of the one it reads; the thread that writes
 * the results reports finished scans and draws, at most every {@link #REDRAW_NANOS}.
 */
final class Progress {
    static final int BAR_WIDTH = 30;
    static final long REDRAW_NANOS = 100_000_000L;
    private static final int DEFAULT_COLUMNS = 80;

    /**
     * What one drawing shows.
     *
     * @param done scans finished so far
     * @param scans how many scans there are in all when that is known (one per input), else -1
     * @param share the part of the inputs read, 0 to 1, or -1 when their size is not known
     * @param seconds since the batch started
     * @param file the input being read, as given (null: none)
     */
    record Frame(long done, long scans, double share, double seconds, String file) {}

    private final PrintStream err;
    private final boolean bar;
    private final int inputs;
    private final boolean oneScanPerInput;
    // The bytes of the inputs before each one and of all (at [inputs]), or null when a size is not known.
    private final long[] bytesBefore;
    private final int columns;
    private final LongSupplier clock;
    private final long start;
    /** Where the reading thread is: inputs read, and the bytes read of the next. */
    private record Reading(int inputsRead, LongSupplier bytesRead) {}

    // Written by the reading thread, each as one value so that the drawing sees them agree.
    private volatile Reading reading = new Reading(0, () -> 0);
    private volatile String file;
    // Written by the writing thread.
    private long done;
    private long lastDrawn;
    private boolean drawnOnce;
    private int drawnWidth;

    /** With {@code oneScanPerInput} the count is out of the inputs; sizes are looked up only if the line is drawn. */
    Progress(PrintStream err, boolean bar, List<String> inputs, boolean oneScanPerInput) {
        this(err, bar, inputs, oneScanPerInput, System::nanoTime, columns(System.getenv("COLUMNS")));
    }

    Progress(PrintStream err, boolean bar, List<String> inputs, boolean oneScanPerInput, LongSupplier clock,
             int columns) {
        this.err = err;
        this.bar = bar;
        this.inputs = inputs.size();
        this.oneScanPerInput = oneScanPerInput;
        this.bytesBefore = bar ? bytesBefore(inputs) : null;
        this.columns = columns;
        this.clock = clock;
        this.start = clock.getAsLong();
    }

    /** The terminal's width as the shell exports it, else the usual 80. */
    static int columns(String text) {
        try {
            int columns = text == null ? DEFAULT_COLUMNS : Integer.parseInt(text.trim());
            return columns >= 20 && columns <= 1000 ? columns : DEFAULT_COLUMNS;
        } catch (NumberFormatException e) {
            return DEFAULT_COLUMNS;
        }
    }

    /**
     * The bytes of the inputs before each one, and of all of them last; null when one has no size
     * known before it is read (standard input, a pipe, a device). A missing file or a folder counts
     * as none: it fails when read.
     */
    static long[] bytesBefore(List<String> inputs) {
        long[] before = new long[inputs.size() + 1];
        for (int i = 0; i < inputs.size(); i++) {
            String input = inputs.get(i);
            if (input.equals(InputReader.STDIN)) return null;
            long size = 0;
            try {
                BasicFileAttributes file = Files.readAttributes(Path.of(input), BasicFileAttributes.class);
                if (!file.isRegularFile() && !file.isDirectory()) return null;
                size = file.isRegularFile() ? file.size() : 0;
            } catch (IOException | InvalidPathException e) {
                // counts nothing
            }
            before[i + 1] = before[i] + size;
        }
        return before;
    }

    /** The reading of {@code label} (an input as given) starts. */
    void inputStarted(String label) {
        file = label;
    }

    /** The input started last is being read: {@code bytesRead} of its bytes are read so far. */
    void reading(LongSupplier bytesRead) {
        reading = new Reading(reading.inputsRead(), bytesRead);
    }

    void inputRead() {
        reading = new Reading(reading.inputsRead() + 1, () -> 0);
    }

    /** {@code scans} more scans are finished, analysed or failed. */
    void scansDone(int scans) {
        done += scans;
        draw();
    }

    /** Draws the line if it is time, also while no scan finishes. */
    void draw() {
        if (!bar) return;
        long now = clock.getAsLong();
        if (drawnOnce && now - lastDrawn < REDRAW_NANOS) return;
        drawnOnce = true;
        lastDrawn = now;
        double share = -1;
        if (bytesBefore != null) {
            // An input read only in part (a failure ends it) counts whole once it is done.
            Reading where = reading;
            int read = Math.min(where.inputsRead(), inputs);
            long current = read == inputs ? 0
                    : Math.min(where.bytesRead().getAsLong(), bytesBefore[read + 1] - bytesBefore[read]);
            share = share(bytesBefore[read] + current, bytesBefore[inputs], read, inputs);
        }
        String line = line(new Frame(done, oneScanPerInput ? inputs : -1, share, (now - start) / 1e9, file), columns - 1);
        int width = line.codePointCount(0, line.length());
        err.print("\r" + line + " ".repeat(Math.max(0, drawnWidth - width)));
        err.flush();
        drawnWidth = width;
    }

    /** The part of the inputs read: their bytes, or the inputs when they hold no bytes at all. */
    static double share(long bytesRead, long totalBytes, int inputsRead, int inputs) {
        if (totalBytes > 0) return Math.min(1, Math.max(0, (double) bytesRead / totalBytes));
        return inputs == 0 ? 1 : Math.min(1, (double) inputsRead / inputs);
    }

    /**
     * The text of a frame in at most {@code width} columns (the file's name is shortened from its
     * start to fit, or left out): {@code [###---] 805 scans, 36%, 1234 scans/s, big.csv}, or
     * without a bar and a share when the size of the inputs is not known.
     */
    static String line(Frame frame, int width) {
        StringBuilder line = new StringBuilder();
        if (frame.share() >= 0) {
            int filled = (int) Math.min(BAR_WIDTH, Math.max(0, Math.floor(BAR_WIDTH * frame.share())));
            line.append('[').append("#".repeat(filled)).append("-".repeat(BAR_WIDTH - filled)).append("] ");
        }
        line.append(frame.done()).append(frame.scans() >= 0 ? "/" + frame.scans() : "").append(" scans");
        if (frame.share() >= 0) line.append(", ").append((int) Math.floor(100 * frame.share())).append('%');
        double rate = frame.seconds() > 0 ? frame.done() / frame.seconds() : 0;
        line.append(String.format(Locale.ROOT, rate < 100 ? ", %.1f scans/s" : ", %.0f scans/s", rate));
        if (frame.file() != null) {
            String name = Printable.of(frame.file());
            int room = width - line.length() - 2;
            int length = name.codePointCount(0, name.length());
            if (length > room && room >= 12) {
                name = "..." + name.substring(name.offsetByCodePoints(0, length - (room - 3)));
                length = room;
            }
            if (length <= room) line.append(", ").append(name);
        }
        return line.toString();
    }

    /** Removes the line so that a message starts on a clean line; a later draw puts it back. */
    void clear() {
        if (drawnWidth > 0) err.print("\r" + " ".repeat(drawnWidth) + "\r");
        err.flush();
        drawnWidth = 0;
    }

    double elapsedSeconds() {
        return (clock.getAsLong() - start) / 1e9;
    }

    /** The closing line: how many scans, how many failed, how fast. */
    static String summary(long scans, long failures, double seconds) {
        double rate = seconds > 0 ? (scans - failures) / seconds : 0;
        return String.format(Locale.ROOT, "%d %s, %d analysed, %d failed, %.2f s (%.1f scans/s)",
                scans, scans == 1 ? "scan" : "scans", scans - failures, failures, seconds, rate);
    }
}
