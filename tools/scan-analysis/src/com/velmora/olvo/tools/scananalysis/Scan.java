package com.velmora.olvo.tools.scananalysis;

/**
 * One scan read from the input.
 *
 * @param label how output and messages name it: the file as given, with {@code :LINE} or {@code :ROW}
 *     for one of several scans in a file
 * @param stem the name part of a plot file written for it
 * @param samples the scan's samples, exactly {@link ScanGeometry#SAMPLES} of them
 * @param ofSeveral whether it is one of the rows of a file
 */
record Scan(String label, String stem, float[] samples, boolean ofSeveral) {}
