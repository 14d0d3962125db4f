package com.velmora.olvo.batch;

import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Objects;

/**
 * A file of rows (one scan per line), or a NumPy {@code .npy} file of scans, read through {@link
 * ScanBatch}'s native library: the file is read, cut into lines (or blocks of rows), numbered,
 * parsed and analysed (or advised) on native threads, each part of it analysed on the thread that
 * parsed it, and the caller takes the results in input order into {@link Buffers} it owns and
 * reuses. A stream only Java can read (such as {@code System.in}) is handed over with {@link
 * #feed}, from another thread than the one that calls {@link #next}. A row's line is its line in
 * the file, a {@code .npy} scan's its row from 1 (0 for the one scan of shape (1200,)); a {@code
 * .npy} file that gives no scans, or whose size is not that of its rows, comes as a refusal on
 * line 0 (after the rows read, where a stream's or a file cut short while read tells it at its
 * end). Made for the scan-analysis tool.
 */
public final class ScanRows implements AutoCloseable {
    static {
        ScanBatch.load();
    }

    /** Why a file of rows gives no scan when it holds no row, in the reader's words. */
    public static final String NO_ROWS_MESSAGE = noRowsMessage();

    private static final int NOTHING_YET = 0;
    private static final int END = -1;
    private static final int READ_FAILED = -2;

    /** Arrays one call of {@link #next} fills, made once and reused; what it gives lives until the next call with them. */
    public static final class Buffers {
        final ScanChunks.Task task;
        final long[] lines;
        final float[] samples;
        final ScanBatch.Analyses analyses;
        final ScanBatch.Advices advices;
        final long[] failureLines;
        final byte[] failureText;
        final int[] counts = new int[3];
        // The arrays of analyses and advices as the natives take them; null where the task fills none.
        final float[] display;
        final boolean[] found;
        final int[] peakPos;
        final int[] peakStartPos;
        final int[] peakEndPos;
        final float[] area;
        final int[] code;
        final boolean[] scanAgain;
        final int[] suggestScanGain;

        /**
         * Room for {@code scans} scans' results of {@code task} and {@code failures} refused lines a
         * call, whose messages take at most {@code textBytes} bytes (at least 4096).
         */
        public static Buffers allocate(ScanChunks.Task task, int scans, int failures, int textBytes) {
            Objects.requireNonNull(task, "task");
            if (scans < 1 || failures < 1 || textBytes < 4096) {
                throw new IllegalArgumentException("room for at least one scan, one failure and 4096 bytes of text is needed");
            }
            return new Buffers(task, scans, failures, textBytes);
        }

        private Buffers(ScanChunks.Task task, int scans, int failures, int textBytes) {
            this.task = task;
            lines = new long[scans];
            samples = task.kind == ScanChunks.Task.SAMPLES.kind ? new float[Math.multiplyExact(scans, ScanBatch.SAMPLES)] : null;
            analyses = task.kind == ScanChunks.Task.ANALYSE.kind ? ScanBatch.Analyses.allocate(scans) : null;
            advices = task.kind >= 2 ? ScanBatch.Advices.allocate(scans) : null;
            failureLines = new long[failures];
            failureText = new byte[textBytes];
            ScanBatch.Analyses a = analyses;
            display = a == null ? null : a.display;
            found = a == null ? null : a.found;
            peakPos = a == null ? null : a.peakPos;
            peakStartPos = a == null ? null : a.peakStartPos;
            peakEndPos = a == null ? null : a.peakEndPos;
            area = a == null ? null : a.area;
            code = advices == null ? null : advices.code;
            scanAgain = advices == null ? null : advices.scanAgain;
            suggestScanGain = advices == null ? null : advices.suggestScanGain;
        }

        /** What the natives put in them, as counted in {@code counts}: {scans, failures, text bytes}. */
        ScanChunks.Chunk chunk() {
            int failures = counts[1];
            String[] messages = text(failureText, counts[2]).split("\n", -1);
            return new ScanChunks.Chunk(Arrays.copyOf(lines, counts[0]), samples, analyses, advices,
                    Arrays.copyOf(failureLines, failures), Arrays.copyOf(messages, failures));
        }
    }

    private final ScanChunks.Task task;
    // Read under this object's lock by next() and under feeding by feed(); set to 0 under both.
    private volatile long handle;
    private final Object feeding = new Object();

    private ScanRows(ScanChunks.Task task, long handle) {
        this.task = task;
        this.handle = handle;
    }

    /**
     * Starts reading the file of rows at {@code path} with {@code task} on {@code threads} parsing threads.
     *
     * @throws IOException when it cannot be opened
     */
    public static ScanRows open(Path path, ScanChunks.Task task, int threads) throws IOException {
        return open(path, false, task, threads);
    }

    /** Starts reading the {@code .npy} file at {@code path}, as {@link #open}. */
    public static ScanRows openNpy(Path path, ScanChunks.Task task, int threads) throws IOException {
        return open(path, true, task, threads);
    }

    /**
     * Starts reading rows that {@link #feed} hands over, with {@code task} on {@code threads}
     * parsing threads.
     */
    public static ScanRows openStream(ScanChunks.Task task, int threads) {
        return openStream(false, task, threads);
    }

    /** Starts reading a {@code .npy} file that {@link #feed} hands over, as {@link #openStream}. */
    public static ScanRows openNpyStream(ScanChunks.Task task, int threads) {
        return openStream(true, task, threads);
    }

    private static ScanRows open(Path path, boolean npy, ScanChunks.Task task, int threads) throws IOException {
        Objects.requireNonNull(path, "path");
        Objects.requireNonNull(task, "task");
        requireThreads(threads);
        byte[] failure = new byte[256];
        long handle = open(fileName(path), npy, task.kind, task.gain, task.threshold, task.target, threads, failure);
        if (handle == 0) throw new IOException(text(failure, textLength(failure)));
        return new ScanRows(task, handle);
    }

    private static ScanRows openStream(boolean npy, ScanChunks.Task task, int threads) {
        Objects.requireNonNull(task, "task");
        requireThreads(threads);
        return new ScanRows(task, openStream(npy, task.kind, task.gain, task.threshold, task.target, threads));
    }

    private static void requireThreads(int threads) {
        if (threads < 1) throw new IllegalArgumentException("threads must be at least 1, not " + threads);
    }

    /**
     * Hands the first {@code length} bytes of {@code bytes} to a reader made by {@link
     * #openStream} (a negative length: the stream's end), once the block before has been taken;
     * {@code bytes} may be reused when this returns.
     *
     * @return false when the reading has stopped (closed, or failed) and wants no more
     */
    public boolean feed(byte[] bytes, int length) {
        if (length >= 0) Objects.checkFromIndexSize(0, length, Objects.requireNonNull(bytes, "bytes").length);
        synchronized (feeding) {
            return handle != 0 && feed(handle, bytes, length);
        }
    }

    /**
     * The next scans and refused lines in input order, as a chunk whose arrays are those of {@code
     * into} (the lines and failures copied to their length); null at the end of the file.
     *
     * @throws IOException when reading the file fails
     * @throws InterruptedException when the calling thread is interrupted while it waits
     * @throws RuntimeException when the native side fails
     */
    public synchronized ScanChunks.Chunk next(Buffers into) throws IOException, InterruptedException {
        Objects.requireNonNull(into, "into");
        if (into.task != task) throw new IllegalArgumentException("the buffers are for another task");
        if (handle == 0) throw new IllegalStateException("the reader is closed");
        while (true) {
            int got = next(handle, into.lines, into.samples, into.display, into.found, into.peakPos, into.peakStartPos,
                    into.peakEndPos, into.area, into.code, into.scanAgain, into.suggestScanGain, into.failureLines,
                    into.failureText, into.counts);
            if (got == NOTHING_YET) {
                if (Thread.interrupted()) throw new InterruptedException();
                continue;
            }
            if (got == END) return null;
            if (got < 0) {
                String why = text(into.failureText, into.counts[2]);
                if (got == READ_FAILED) throw new IOException(why);
                throw new IllegalStateException(why);
            }
            return into.chunk();
        }
    }

    /** The bytes of the file read so far. */
    public synchronized long bytesRead() {
        return handle == 0 ? 0 : bytesRead(handle);
    }

    /** Stops the reading and lets go of the file and the threads. */
    @Override
    public synchronized void close() {
        if (handle == 0) return;
        long closing = handle;
        stop(closing);  // a feed() waiting returns
        synchronized (feeding) {
            handle = 0;
        }
        close(closing);
    }

    /** The name as the platform's file functions take it. */
    static byte[] fileName(Path path) {
        return path.toString().getBytes(fileNameCharset());
    }

    private static Charset fileNameCharset() {
        String name = System.getProperty("sun.jnu.encoding");
        try {
            return name == null ? Charset.defaultCharset() : Charset.forName(name);
        } catch (IllegalArgumentException e) {
            return Charset.defaultCharset();
        }
    }

    static int textLength(byte[] bytes) {
        int length = 0;
        while (length < bytes.length && bytes[length] != 0) length++;
        return length;
    }

    static String text(byte[] bytes, int length) {
        return new String(bytes, 0, length, StandardCharsets.UTF_8);
    }

    private static native long open(byte[] path, boolean npy, int kind, int gain, int threshold, int target,
                                    int threads, byte[] failure);

    private static native int next(long handle, long[] lines, float[] samples, float[] display, boolean[] found,
                                   int[] peakPos, int[] peakStartPos, int[] peakEndPos, float[] area, int[] code,
                                   boolean[] scanAgain, int[] suggestScanGain, long[] failureLines, byte[] failureText,
                                   int[] counts);

    private static native long bytesRead(long handle);

    private static native long openStream(boolean npy, int kind, int gain, int threshold, int target, int threads);

    private static native boolean feed(long handle, byte[] bytes, int length);

    private static native void stop(long handle);

    private static native String noRowsMessage();

    private static native void close(long handle);
}
