package com.velmora.olvo.batch;

import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Objects;

/**
 * A file of rows (one scan per line) read through {@link ScanBatch}'s native library: the file is
 * read, cut into lines, numbered, parsed and analysed (or advised) on native threads, each part of
 * it analysed on the thread that parsed it, and the caller takes the results in input order into
 * {@link Buffers} it owns and reuses. A stream only Java can read (such as {@code System.in}) is
 * handed over with {@link #feed}, from another thread than the one that calls {@link #next}. The
 * line rules and messages are those of {@link ScanChunks#rows}. Made for the scan-analysis tool.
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
        private final ScanChunks.Task task;
        private final long[] lines;
        private final float[] samples;
        private final ScanBatch.Analyses analyses;
        private final ScanBatch.Advices advices;
        private final long[] failureLines;
        private final byte[] failureText;
        private final int[] counts = new int[3];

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
     * Starts reading the file at {@code path} with {@code task} on {@code threads} parsing threads.
     *
     * @throws IOException when it cannot be opened
     */
    public static ScanRows open(Path path, ScanChunks.Task task, int threads) throws IOException {
        Objects.requireNonNull(path, "path");
        Objects.requireNonNull(task, "task");
        if (threads < 1) throw new IllegalArgumentException("threads must be at least 1, not " + threads);
        byte[] name = path.toString().getBytes(fileNameCharset());
        byte[] failure = new byte[256];
        long handle = open(name, task.kind, task.gain, task.threshold, task.target, threads, failure);
        if (handle == 0) throw new IOException(text(failure, textLength(failure)));
        return new ScanRows(task, handle);
    }

    /**
     * Starts reading rows that {@link #feed} hands over, with {@code task} on {@code threads}
     * parsing threads.
     */
    public static ScanRows openStream(ScanChunks.Task task, int threads) {
        Objects.requireNonNull(task, "task");
        if (threads < 1) throw new IllegalArgumentException("threads must be at least 1, not " + threads);
        return new ScanRows(task, openStream(task.kind, task.gain, task.threshold, task.target, threads));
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
        ScanBatch.Analyses a = into.analyses;
        ScanBatch.Advices v = into.advices;
        while (true) {
            int got = next(handle, into.lines, into.samples, a == null ? null : a.display, a == null ? null : a.found,
                    a == null ? null : a.peakPos, a == null ? null : a.peakStartPos, a == null ? null : a.peakEndPos,
                    a == null ? null : a.area, v == null ? null : v.code, v == null ? null : v.scanAgain,
                    v == null ? null : v.suggestScanGain, into.failureLines, into.failureText, into.counts);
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
            int failures = into.counts[1];
            String[] messages = text(into.failureText, into.counts[2]).split("\n", -1);
            return new ScanChunks.Chunk(Arrays.copyOf(into.lines, into.counts[0]), into.samples, a, v,
                    Arrays.copyOf(into.failureLines, failures), Arrays.copyOf(messages, failures));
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

    private static Charset fileNameCharset() {
        String name = System.getProperty("sun.jnu.encoding");
        try {
            return name == null ? Charset.defaultCharset() : Charset.forName(name);
        } catch (IllegalArgumentException e) {
            return Charset.defaultCharset();
        }
    }

    private static int textLength(byte[] bytes) {
        int length = 0;
        while (length < bytes.length && bytes[length] != 0) length++;
        return length;
    }

    private static String text(byte[] bytes, int length) {
        return new String(bytes, 0, length, StandardCharsets.UTF_8);
    }

    private static native long open(byte[] path, int kind, int gain, int threshold, int target, int threads,
                                    byte[] failure);

    private static native int next(long handle, long[] lines, float[] samples, float[] display, boolean[] found,
                                   int[] peakPos, int[] peakStartPos, int[] peakEndPos, float[] area, int[] code,
                                   boolean[] scanAgain, int[] suggestScanGain, long[] failureLines, byte[] failureText,
                                   int[] counts);

    private static native long bytesRead(long handle);

    private static native long openStream(int kind, int gain, int threshold, int target, int threads);

    private static native boolean feed(long handle, byte[] bytes, int length);

    private static native void stop(long handle);

    private static native String noRowsMessage();

    private static native void close(long handle);
}
