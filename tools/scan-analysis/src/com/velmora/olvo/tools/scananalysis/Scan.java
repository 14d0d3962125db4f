package com.velmora.olvo.tools.scananalysis;

import java.util.List;

/**
 * One scan read from the input.
 *
 * @param label how output and messages name it: the file as given, with {@code :LINE} or {@code :ROW}
 *     for one of several scans in a file
 * @param stem the name part of a plot file written for it: the file's name without its extension
 * @param samples the scan's samples, exactly {@link ScanGeometry#SAMPLES} of them
 * @param row its LINE or ROW (from 1) when it is one of the rows of a file; 0 for a whole file
 */
record Scan(String label, String stem, float[] samples, long row) {
    boolean ofSeveral() {
        return row > 0;
    }

    /** The samples of {@code scans} one after another, as the library's bulk calls take them. */
    static float[] samplesOf(List<Scan> scans) {
        float[] all = new float[scans.size() * ScanGeometry.SAMPLES];
        for (int i = 0; i < scans.size(); i++) {
            System.arraycopy(scans.get(i).samples(), 0, all, i * ScanGeometry.SAMPLES, ScanGeometry.SAMPLES);
        }
        return all;
    }
}
