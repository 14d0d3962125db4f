package com.velmora.olvo.batch;

import java.nio.charset.StandardCharsets;
import java.util.Objects;

/**
 * Stored scans read and analysed in {@link ScanBatch}'s native library, one call per chunk of a
 * file: the chunk's bytes go in, its scans are parsed (the text forms of scans and NumPy {@code
 * .npy} rows, as the scan-analysis tool defines them, messages included) and analysed or advised
 * on the calling thread, and their results and the lines refused come out. Made for the
 * scan-analysis tool, whose reading thread cuts its inputs into chunks of whole lines or rows.
 */
public final class ScanChunks {
    static {
        ScanBatch.load();
    }

    private ScanChunks() {}

    /** What a call does with the scans it reads. */
    public static final class Task {
        /** Keeps the samples ({@link Chunk#samples}) and analyses nothing. */
        public static final Task SAMPLES = new Task(0, 0, 0, 0);
        /** Analyses each scan ({@link Chunk#analyses}). */
        public static final Task ANALYSE = new Task(1, 0, 0, 0);

        final int kind;
        final int gain;
        final int threshold;
        final int target;

        private Task(int kind, int gain, int threshold, int target) {
            this.kind = kind;
            this.gain = gain;
            this.threshold = threshold;
            this.target = target;
        }

        /** Gain advice for every scan ({@link Chunk#advices}), {@code tScan} choosing the T variant over F. */
        public static Task advise(boolean tScan, int scanGain, int signalThreshold, int targetSignal) {
            return new Task(tScan ? 3 : 2, scanGain, signalThreshold, targetSignal);
        }
    }

    /** What one chunk gave: its scans in order, with the results of the task, and the lines refused. */
    public static final class Chunk {
        /** Each scan's line (or row, for .npy), counted from 1; 0 for the one scan of a whole file. */
        public final long[] lines;
        /** With {@link Task#SAMPLES}: scan i's samples at {@code [1200 i, 1200 i + 1200)}; else null. */
        public final float[] samples;
        /** With {@link Task#ANALYSE}, else null. */
        public final ScanBatch.Analyses analyses;
        /** With {@link Task#advise}, else null. */
        public final ScanBatch.Advices advices;
        /** Each refused line, in order; 0 for a refusal of the whole input. */
        public final long[] failureLines;
        /** Why each was refused, without the file and line. */
        public final String[] failureMessages;
        /** For {@link #rows}: the number of the line after the chunk's last; else 0. */
        public final long nextLine;

        /** Arrays filled elsewhere (by {@link ScanRows}): the results' arrays may hold more scans than {@code lines}. */
        Chunk(long[] lines, float[] samples, ScanBatch.Analyses analyses, ScanBatch.Advices advices, long[] failureLines,
              String[] failureMessages) {
            this.lines = lines;
            this.samples = samples;
            this.analyses = analyses;
            this.advices = advices;
            this.failureLines = failureLines;
            this.failureMessages = failureMessages;
            nextLine = 0;
        }

        private Chunk(int kind, long[] lines, long[] failureLines, byte[] failureText, long nextLine) {
            this.nextLine = nextLine;
            this.lines = lines;
            this.failureLines = failureLines;
            int count = lines.length;
            samples = kind == Task.SAMPLES.kind ? new float[Math.multiplyExact(count, ScanBatch.SAMPLES)] : null;
            analyses = kind == Task.ANALYSE.kind ? new ScanBatch.Analyses(count) : null;
            advices = kind >= 2 ? new ScanBatch.Advices(count) : null;
            String[] messages = new String(failureText, StandardCharsets.UTF_8).split("\n", -1);
            failureMessages = new String[failureLines.length];
            System.arraycopy(messages, 0, failureMessages, 0, failureLines.length);
        }
    }

    /** Called by the natives once they know the counts. */
    private static Chunk made(int kind, long[] lines, long[] failureLines, byte[] failureText, long nextLine) {
        return new Chunk(kind, lines, failureLines, failureText, nextLine);
    }

    /**
     * The rows of a file of rows (one scan per line) in {@code text[0, length)}: whole lines, the
     * first numbered {@code firstLine}. An {@code overlong} chunk stands for one line that was too
     * long to be kept; its text is not read.
     */
    public static Chunk rows(byte[] text, int length, long firstLine, boolean overlong, Task task) {
        checkText(text, length, firstLine);
        return rows(text, length, firstLine, overlong, task.kind, task.gain, task.threshold, task.target);
    }

    /** The one scan of a text file, taken chunk by chunk. */
    public static final class WholeText {
        private final float[] samples = new float[ScanBatch.SAMPLES];
        private final long[] state = new long[2];
        private boolean done;

        /**
         * Adds the whole lines of {@code text[0, length)}, the first numbered {@code firstLine}. Gives
         * the file's chunk when this ends it: at a refused line, or when {@code last} (then with its
         * scan); else null and more may be added.
         */
        public Chunk add(byte[] text, int length, long firstLine, boolean overlong, boolean last, Task task) {
            checkText(text, length, firstLine);
            if (done) throw new IllegalStateException("the scan file has ended");
            Chunk chunk = wholeText(text, length, firstLine, overlong, samples, state, last, task.kind, task.gain,
                    task.threshold, task.target);
            done = chunk != null;
            return chunk;
        }
    }

    /**
     * The scans of raw {@code .npy} rows in {@code raw[0, length)} (whole rows of {@code '<f8'}
     * values when {@code doubles}, else {@code '<f4'}): rows {@code firstRow …}, or 0 for the one
     * scan of shape (1200,).
     */
    public static Chunk npyRows(byte[] raw, int length, boolean doubles, long firstRow, Task task) {
        checkText(raw, length, firstRow);
        int scanBytes = ScanBatch.SAMPLES * (doubles ? Double.BYTES : Float.BYTES);
        if (length % scanBytes != 0) throw new IllegalArgumentException("length " + length + " is not whole rows of " + scanBytes + " bytes");
        return npyRows(raw, length, doubles, firstRow, task.kind, task.gain, task.threshold, task.target);
    }

    /** What a {@code .npy} header says, or why the file is refused. */
    public static final class NpyHeader {
        /** Why the file gives no scans, or null. */
        public final String problem;
        /** The array as messages name it, e.g. {@code shape (N, 1200) of '<f4' values}; null when refused. */
        public final String layout;
        public final boolean doubles;
        /** The number of scans, or -1 for the one scan of shape (1200,). */
        public final long rows;
        /** Where the values start. */
        public final long dataOffset;

        private NpyHeader(byte[][] texts, long[] header) {
            problem = texts[0] == null ? null : new String(texts[0], StandardCharsets.UTF_8);
            layout = texts[1] == null ? null : new String(texts[1], StandardCharsets.UTF_8);
            doubles = header[0] != 0;
            rows = header[1];
            dataOffset = header[2];
        }
    }

    /**
     * The header of a {@code .npy} file from its first {@code min(size, ScanGeometry.NPY_HEADER_READ_BYTES)}
     * bytes; with {@code fileBytes} ≥ 0, also whether the file holds exactly the data it declares.
     */
    public static NpyHeader npyHeader(byte[] prefix, int length, long fileBytes) {
        checkText(prefix, length, 0);
        long[] header = new long[3];
        return new NpyHeader(npyHeader(prefix, length, fileBytes, header), header);
    }

    private static void checkText(byte[] bytes, int length, long first) {
        Objects.requireNonNull(bytes, "bytes");
        if (length < 0 || length > bytes.length) {
            throw new IllegalArgumentException("length " + length + " is outside the " + bytes.length + " bytes");
        }
        if (first < 0) throw new IllegalArgumentException("the first line or row must be at least 0, not " + first);
    }

    private static native Chunk rows(byte[] text, int length, long firstLine, boolean overlong, int kind, int gain,
                                     int threshold, int target);

    private static native Chunk wholeText(byte[] text, int length, long firstLine, boolean overlong, float[] samples,
                                          long[] state, boolean last, int kind, int gain, int threshold, int target);

    private static native Chunk npyRows(byte[] raw, int length, boolean doubles, long firstRow, int kind, int gain,
                                        int threshold, int target);

    private static native byte[][] npyHeader(byte[] prefix, int length, long fileBytes, long[] header);
}
