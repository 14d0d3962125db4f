package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.util.List;

/**
 * Writes a command's rows in one output format, scan by scan as they come. The text of a scan is
 * made by {@link #render} on the worker threads, so that the one writing thread only joins it up.
 */
interface RowWriter {
    /** The rows of one scan as this format's text; null when the format needs the cells themselves. Thread-safe. */
    String render(List<String[]> rows);

    /** The rows of the next scan, with what {@link #render} made of them. */
    void write(List<String[]> rows, String rendered) throws IOException;

    /** After the last scan. */
    void finish() throws IOException;
}
