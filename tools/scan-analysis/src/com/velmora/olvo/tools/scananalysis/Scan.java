package com.velmora.olvo.tools.scananalysis;

/**
 * One scan read from the input.
 *
 * @param label how output and messages name it: the file as given, with {@code :LINE} or {@code :ROW}
 *     for one of several scans in a file
 * @param stem the name part of a plot file written for it: the file's name without its extension
 * @param samples its {@link com.velmora.olvo.batch.ScanGeometry#SAMPLES} samples when the work keeps them, else null
 * @param row its LINE or ROW (from 1) when it is one of the rows of a file; 0 for a whole file
 */
record Scan(String label, String stem, float[] samples, long row) {
    boolean ofSeveral() {
        return row > 0;
    }
}
