package com.velmora.olvo.tools.scananalysis;

/**
 * One scan read from the input.
 *
 * @param label how output and messages name it: the file as given, with {@code :LINE} for a row
 * @param stem the name part of a plot file written for it
 * @param samples the scan's samples, exactly {@link ScanReader#SAMPLES} of them
 */
record Scan(String label, String stem, float[] samples) {}
