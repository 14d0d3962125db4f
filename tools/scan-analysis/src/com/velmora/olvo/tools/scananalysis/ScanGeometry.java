package com.velmora.olvo.tools.scananalysis;

/**
 * The library's {@link com.velmora.olvo.batch.ScanGeometry#SAMPLES} for InputReader and TaskScans,
 * which name this package's ScanGeometry; every other class imports the library's. It goes once
 * those two import the library's class too.
 */
final class ScanGeometry {
    static final int SAMPLES = com.velmora.olvo.batch.ScanGeometry.SAMPLES;

    private ScanGeometry() {}
}
