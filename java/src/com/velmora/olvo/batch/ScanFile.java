package com.velmora.olvo.batch;

import java.io.IOException;
import java.nio.file.Path;
import java.util.Objects;

/**
 * The one scan of a text scan file (its 1200 samples on as many lines as it likes), read by
 * {@link ScanBatch}'s native library with the reader's line rules and messages, and analysed (or
 * advised) there on the calling thread, into {@link ScanRows.Buffers} the caller owns and reuses.
 * A file is read by name with {@link #read}; a stream only Java can read (such as {@code
 * System.in}) is handed over block by block to a {@link #openStream reader}. The chunk given holds
 * the scan (on line 0: the whole file) or the one line refused (line 0: the file as a whole).
 * Made for the scan-analysis tool; no thread is started.
 */
public final class ScanFile implements AutoCloseable {
    static {
        ScanBatch.load();
    }

    private long handle;
    private boolean finished;

    private ScanFile(long handle) {
        this.handle = handle;
    }

    /**
     * The scan file at {@code path}, read and its scan's results made with the task of {@code
     * into}, on the calling thread; the chunk's arrays are those of {@code into}.
     *
     * @throws IOException when it cannot be opened or read
     */
    public static ScanChunks.Chunk read(Path path, ScanRows.Buffers into) throws IOException {
        Objects.requireNonNull(path, "path");
        Objects.requireNonNull(into, "into");
        byte[] failure = new byte[256];
        ScanChunks.Task t = into.task;
        boolean read = read(ScanRows.fileName(path), t.kind, t.gain, t.threshold, t.target, into.lines, into.samples,
                into.display, into.found, into.peakPos, into.peakStartPos, into.peakEndPos, into.area, into.code,
                into.scanAgain, into.suggestScanGain, into.failureLines, into.failureText, into.counts, failure);
        if (!read) throw new IOException(ScanRows.text(failure, ScanRows.textLength(failure)));
        return into.chunk();
    }

    /** A scan file that {@link #feed} hands over, taken by {@link #finish}. */
    public static ScanFile openStream() {
        return new ScanFile(openReader());
    }

    /**
     * The first {@code length} bytes of {@code bytes}, the file's next; they may be reused when this returns.
     *
     * @return false once the file is refused: the rest need not be fed
     */
    public synchronized boolean feed(byte[] bytes, int length) {
        Objects.checkFromIndexSize(0, length, Objects.requireNonNull(bytes, "bytes").length);
        return feed(openHandle(), bytes, length);
    }

    /** After the last block: the scan, or why the file was refused, as {@link #read} gives them; once. */
    public synchronized ScanChunks.Chunk finish(ScanRows.Buffers into) {
        Objects.requireNonNull(into, "into");
        ScanChunks.Task t = into.task;
        long reader = openHandle();
        finished = true;
        finish(reader, t.kind, t.gain, t.threshold, t.target, into.lines, into.samples, into.display, into.found,
                into.peakPos, into.peakStartPos, into.peakEndPos, into.area, into.code, into.scanAgain,
                into.suggestScanGain, into.failureLines, into.failureText, into.counts);
        return into.chunk();
    }

    @Override
    public synchronized void close() {
        if (handle == 0) return;
        close(handle);
        handle = 0;
    }

    private long openHandle() {
        if (handle == 0) throw new IllegalStateException("the scan file is closed");
        if (finished) throw new IllegalStateException("the scan file is finished");
        return handle;
    }

    private static native boolean read(byte[] path, int kind, int gain, int threshold, int target, long[] lines,
                                       float[] samples, float[] display, boolean[] found, int[] peakPos,
                                       int[] peakStartPos, int[] peakEndPos, float[] area, int[] code,
                                       boolean[] scanAgain, int[] suggestScanGain, long[] failureLines,
                                       byte[] failureText, int[] counts, byte[] failure);

    private static native long openReader();

    private static native boolean feed(long handle, byte[] bytes, int length);

    private static native void finish(long handle, int kind, int gain, int threshold, int target, long[] lines,
                                      float[] samples, float[] display, boolean[] found, int[] peakPos,
                                      int[] peakStartPos, int[] peakEndPos, float[] area, int[] code,
                                      boolean[] scanAgain, int[] suggestScanGain, long[] failureLines,
                                      byte[] failureText, int[] counts);

    private static native void close(long handle);
}
