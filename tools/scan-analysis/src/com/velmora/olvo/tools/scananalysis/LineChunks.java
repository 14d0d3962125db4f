package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanGeometry;
import java.io.IOException;
import java.io.InputStream;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteOrder;
import java.util.Arrays;

/**
 * Cuts a text stream into chunks of whole lines, so that each chunk can be parsed on its own
 * thread. Lines end at {@code \n}, {@code \r} or {@code \r\n}, as {@code BufferedReader} ends
 * them. A UTF-8 byte-order mark at the start is dropped. A line longer than {@link
 * ScanGeometry#MAX_LINE_BYTES} is never held: it becomes a chunk of its own, marked {@code overlong}, and the
 * stream goes on after it when the next chunk is asked for (a caller that stops there never reads
 * the rest of an endless line).
 *
 * <p>Cutting looks for the last line end of each block read only; the line ends are counted on
 * the workers ({@link Lines#firstLine}, by the parser of the chunk where it has run already, else
 * eight bytes at a time), so that one reading thread keeps up with many parsing ones.
 */
final class LineChunks {
    /**
     * Lines {@code firstLine …} of the stream in {@code bytes[0, length)}; every line but the
     * stream's last ends with its terminator.
     *
     * <p>The number of its first line is worked out when first asked for, from the chunk before
     * it, on the thread that asks (a worker), so that the reading thread does not count lines.
     * Each chunk's lines are counted once; the link to the chunk before is dropped once the number
     * is known, so a chunk holds at most the one before it.
     */
    static final class Lines {
        private final byte[] bytes;
        private final int length;
        private final boolean overlong;
        private Lines before;   // until firstLine is known
        private long firstLine;   // 0 until known
        private long lines = -1;   // until counted

        Lines(byte[] bytes, int length, Lines before, boolean overlong) {
            this.bytes = bytes;
            this.length = length;
            this.before = before;
            this.firstLine = before == null ? 1 : 0;
            this.overlong = overlong;
        }

        byte[] bytes() {
            return bytes;
        }

        int length() {
            return length;
        }

        boolean overlong() {
            return overlong;
        }

        // Locks are taken from a chunk towards those before it only, so they cannot deadlock.
        synchronized long firstLine() {
            if (firstLine == 0) {
                firstLine = before.firstLine() + before.lines();
                before = null;
            }
            return firstLine;
        }

        private synchronized long lines() {
            if (lines < 0) lines = overlong ? 1 : countLines(bytes, length);
            return lines;
        }

        /** Its lines as a reader of its text counted them, so that the chunk after it need not count them. */
        synchronized void counted(long lines) {
            if (this.lines < 0) this.lines = lines;
        }
    }

    private static final byte[] BYTE_ORDER_MARK = {(byte) 0xEF, (byte) 0xBB, (byte) 0xBF};
    private static final byte[] NO_BYTES = {};
    private static final VarHandle LONGS = MethodHandles.byteArrayViewVarHandle(long[].class, ByteOrder.LITTLE_ENDIAN);
    private static final long ALL_NEW_LINES = 0x0A0A_0A0A_0A0A_0A0AL;
    private static final long ALL_CARRIAGE_RETURNS = 0x0D0D_0D0D_0D0D_0D0DL;
    private static final long ALL_0E = 0x0E0E_0E0E_0E0E_0E0EL;
    private static final long HIGH_BITS = 0x8080_8080_8080_8080L;

    private final InputStream in;
    private final int chunkBytes;
    private byte[] carry = NO_BYTES;   // the start of a line that has not ended yet
    private boolean afterCarriageReturn;   // the last chunk ended on '\r': a '\n' next belongs to it
    private boolean inOverlongLine;   // the rest of an over-long line is still to be skipped
    private boolean started;
    private boolean ended;
    private Lines last;   // the chunk handed out last
    private volatile long bytesRead;

    /** {@code chunkBytes}: how much to read at once; smaller for small files. */
    LineChunks(InputStream in, int chunkBytes) {
        if (chunkBytes < 1) throw new IllegalArgumentException("chunkBytes must be positive, not " + chunkBytes);
        this.in = in;
        this.chunkBytes = chunkBytes;
    }

    long bytesRead() {
        return bytesRead;
    }

    /** The next chunk, or null at the end of the stream. */
    Lines next() throws IOException {
        if (inOverlongLine) skipRestOfLine();
        byte[] buffer = Arrays.copyOf(carry, Math.max(chunkBytes, carry.length + chunkBytes / 2));
        int length = carry.length;
        carry = NO_BYTES;
        while (true) {
            length = fill(buffer, length);
            if (!started) {
                started = true;
                if (length >= BYTE_ORDER_MARK.length
                        && Arrays.equals(buffer, 0, BYTE_ORDER_MARK.length, BYTE_ORDER_MARK, 0, BYTE_ORDER_MARK.length)) {
                    length -= BYTE_ORDER_MARK.length;
                    System.arraycopy(buffer, BYTE_ORDER_MARK.length, buffer, 0, length);
                }
            }
            int cut = afterLastTerminator(buffer, length);
            if (cut > 0) {
                carry = Arrays.copyOfRange(buffer, cut, length);
                afterCarriageReturn = cut == length && buffer[cut - 1] == '\r';
                return take(buffer, cut, false);
            }
            if (ended) return length == 0 ? null : take(buffer, length, false);
            // The buffer is full and holds the start of one line only.
            if (length > ScanGeometry.MAX_LINE_BYTES) {
                inOverlongLine = true;
                return take(new byte[] {'\n'}, 1, true);
            }
            buffer = Arrays.copyOf(buffer, Math.min(2 * buffer.length, ScanGeometry.MAX_LINE_BYTES + 1));
        }
    }

    /**
     * Reads until the buffer is full or the stream ends, or sooner once a line has ended and no
     * more bytes are ready (so that a slow writer's lines are not held back).
     */
    private int fill(byte[] buffer, int length) throws IOException {
        while (!ended && length < buffer.length) {
            int read = in.read(buffer, length, buffer.length - length);
            if (read < 0) {
                ended = true;
                break;
            }
            bytesRead += read;
            int from = length;
            length += read;
            if (afterCarriageReturn) {
                afterCarriageReturn = false;
                if (buffer[0] == '\n') {
                    length--;
                    System.arraycopy(buffer, 1, buffer, 0, length);
                }
            }
            // A byte-order mark needs its three bytes before the first line can be cut.
            if (!started && length < BYTE_ORDER_MARK.length) continue;
            if (in.available() <= 0 && hasTerminator(buffer, Math.min(from, length), length)) break;
        }
        return length;
    }

    private void skipRestOfLine() throws IOException {
        inOverlongLine = false;
        byte[] scratch = new byte[64 * 1024];
        while (true) {
            int read = in.read(scratch);
            if (read < 0) {
                ended = true;
                break;
            }
            bytesRead += read;
            int end = 0;
            while (end < read && scratch[end] != '\n' && scratch[end] != '\r') end++;
            if (end == read) continue;
            int rest = end + 1;
            if (scratch[end] == '\r') {
                if (rest < read) {
                    if (scratch[rest] == '\n') rest++;
                } else {
                    afterCarriageReturn = true;
                }
            }
            carry = Arrays.copyOfRange(scratch, rest, read);
            break;
        }
    }

    private Lines take(byte[] buffer, int length, boolean overlong) {
        last = new Lines(buffer, length, last, overlong);
        return last;
    }

    private static boolean hasTerminator(byte[] buffer, int from, int to) {
        for (int i = from; i < to; i++) if (buffer[i] == '\n' || buffer[i] == '\r') return true;
        return false;
    }

    private static int afterLastTerminator(byte[] buffer, int length) {
        for (int i = length - 1; i >= 0; i--) if (buffer[i] == '\n' || buffer[i] == '\r') return i + 1;
        return 0;
    }

    /** The lines in {@code bytes[0, length)}: its line ends, and a last line without one. */
    static long countLines(byte[] bytes, int length) {
        // Line ends are \n, \r and \r\n: the \n and \r bytes less the \r\n pairs, eight bytes at a time.
        long lines = 0;
        long carriageReturnBefore = 0;   // 1 when the byte before the current word is '\r'
        int i = 0;
        for (; i + Long.BYTES <= length; i += Long.BYTES) {
            long word = (long) LONGS.get(bytes, i);
            // Most words of text hold no byte below 0x0E, so neither line end.
            if (((word - ALL_0E) & ~word & HIGH_BITS) == 0) {
                carriageReturnBefore = 0;
                continue;
            }
            long newLines = zeroBytes(word ^ ALL_NEW_LINES);
            long carriageReturns = zeroBytes(word ^ ALL_CARRIAGE_RETURNS);
            long pairs = carriageReturns & (newLines >>> Byte.SIZE);
            lines += Long.bitCount(newLines) + Long.bitCount(carriageReturns) - Long.bitCount(pairs)
                    - (carriageReturnBefore & (newLines >>> 7));
            carriageReturnBefore = carriageReturns >>> 63;
        }
        for (; i < length; i++) {
            if (bytes[i] == '\n') {
                lines += 1 - carriageReturnBefore;
                carriageReturnBefore = 0;
            } else {
                carriageReturnBefore = bytes[i] == '\r' ? 1 : 0;
                lines += carriageReturnBefore;
            }
        }
        if (length > 0 && bytes[length - 1] != '\n' && bytes[length - 1] != '\r') lines++;
        return lines;
    }

    /** 0x80 in each byte of {@code x} that is zero, 0 in the others. */
    private static long zeroBytes(long x) {
        long low = (x & ~HIGH_BITS) + ~HIGH_BITS;
        return ~(low | x | ~HIGH_BITS);
    }
}
