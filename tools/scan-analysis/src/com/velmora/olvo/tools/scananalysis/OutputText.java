package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.PrintStream;
import java.io.Writer;

/**
 * Standard output through a buffer written in large blocks. The stream's own error flag is checked
 * on every block: a PrintStream swallows its write errors, and an output that was never written
 * must not pass for a result.
 */
final class OutputText extends Writer {
    static final int BLOCK = 64 * 1024;

    private final PrintStream out;
    private final StringBuilder buffer = new StringBuilder(BLOCK + 1024);

    OutputText(PrintStream out) {
        this.out = out;
    }

    @Override
    public void write(char[] text, int offset, int length) {
        buffer.append(text, offset, length);
    }

    @Override
    public void write(String text, int offset, int length) {
        buffer.append(text, offset, offset + length);
    }

    @Override
    public void write(int c) {
        buffer.append((char) c);
    }

    @Override
    public OutputText append(CharSequence text) {
        buffer.append(text);
        return this;
    }

    @Override
    public OutputText append(CharSequence text, int start, int end) {
        buffer.append(text, start, end);
        return this;
    }

    @Override
    public OutputText append(char c) {
        buffer.append(c);
        return this;
    }

    void line(String text) {
        buffer.append(text).append(System.lineSeparator());
    }

    /** Writes the buffer once a block is full. */
    void flushFullBlocks() throws IOException {
        if (buffer.length() >= BLOCK) flush();
    }

    /** Writes the buffer; fails when standard output has failed, now or before. */
    @Override
    public void flush() throws IOException {
        if (buffer.length() > 0) {
            out.print(buffer);
            buffer.setLength(0);
        }
        if (out.checkError()) {
            throw new IOException("standard output cannot be written (is the disk full or the reader gone?)");
        }
    }

    @Override
    public void close() throws IOException {
        flush();
    }
}
