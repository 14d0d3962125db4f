package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * A file's bytes as a stream, read through a direct buffer: the reading thread of a batch moves
 * every input byte, and this reads a large file about three times as fast as {@code
 * Files.newInputStream}, whose reads into arrays go through a temporary buffer of their own. The
 * buffer is the reader's, used for one file after another: a buffer per file would be freed only
 * by a garbage collection, which a small heap may not need for thousands of files. A pipe or a
 * FIFO is read as a stream: it has no size or position.
 */
final class FileBytes extends InputStream {
    static final int BUFFER_BYTES = 256 * 1024;

    private final FileChannel channel;
    private final ByteBuffer buffer;
    private final boolean regular;

    /** Reads {@code path} through {@code buffer}, which nothing else may use until this is closed. */
    FileBytes(Path path, ByteBuffer buffer) throws IOException {
        regular = Files.isRegularFile(path);
        channel = FileChannel.open(path);
        this.buffer = buffer;
        buffer.clear().flip();
    }

    /** A buffer for {@link #FileBytes(Path, ByteBuffer)}, for one file at a time. */
    static ByteBuffer buffer() {
        return ByteBuffer.allocateDirect(BUFFER_BYTES);
    }

    @Override
    public int read() throws IOException {
        byte[] one = new byte[1];
        return read(one, 0, 1) < 0 ? -1 : one[0] & 0xFF;
    }

    @Override
    public int read(byte[] bytes, int offset, int length) throws IOException {
        if (offset < 0 || length < 0 || length > bytes.length - offset) {
            throw new IndexOutOfBoundsException("[" + offset + ", +" + length + ") of " + bytes.length + " bytes");
        }
        if (length == 0) return 0;
        if (!buffer.hasRemaining()) {
            buffer.clear();
            int read = channel.read(buffer);
            buffer.flip();
            if (read < 0) return -1;
        }
        int taken = Math.min(length, buffer.remaining());
        buffer.get(bytes, offset, taken);
        return taken;
    }

    @Override
    public int available() throws IOException {
        if (!regular) return buffer.remaining();
        long left = buffer.remaining() + Math.max(0, channel.size() - channel.position());
        return (int) Math.min(Integer.MAX_VALUE, left);
    }

    @Override
    public void close() throws IOException {
        channel.close();
    }
}
