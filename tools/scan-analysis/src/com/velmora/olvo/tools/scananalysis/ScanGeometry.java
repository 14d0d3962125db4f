package com.velmora.olvo.tools.scananalysis;

/**
 * The shape of a scan and of its analysis as the library fixes it: the sample count, the display
 * curve and its five peak windows. Everything in the tool that depends on it reads it here.
 */
final class ScanGeometry {
    /** Samples in one scan. */
    static final int SAMPLES = 1200;
    /** Points of the display curve. */
    static final int DISPLAY_POINTS = 250;
    /** Display index k stands for scan positions 4.8k to 4.8k + 4.6. */
    static final double SCAN_POSITIONS_PER_INDEX = 4.8;
    static final double LAST_POSITION_OF_INDEX = 4.6;

    /** The windows are centred on 40, 80, … 200 and cover [centre - 20, centre + 20). */
    static final int WINDOWS = 5;
    static final int FIRST_WINDOW_CENTRE = 40;
    static final int WINDOW_SPACING = 40;
    static final int WINDOW_HALF_WIDTH = 20;
    /** A peak is accepted only if its maximum lies this close to its window's centre. */
    static final int CENTRE_TOLERANCE = 15;

    /** For help texts, which must be compile-time constants. */
    static final String WINDOW_CENTRES_TEXT = FIRST_WINDOW_CENTRE + ", " + (FIRST_WINDOW_CENTRE + WINDOW_SPACING)
            + ", " + (FIRST_WINDOW_CENTRE + 2 * WINDOW_SPACING) + ", " + (FIRST_WINDOW_CENTRE + 3 * WINDOW_SPACING)
            + ", " + (FIRST_WINDOW_CENTRE + 4 * WINDOW_SPACING);
    static final String INDEX_POSITIONS_TEXT = "index k stands for scan positions " + SCAN_POSITIONS_PER_INDEX
            + "k to " + SCAN_POSITIONS_PER_INDEX + "k + " + LAST_POSITION_OF_INDEX;
    static final String LAST_DISPLAY_INDEX_TEXT = "0.." + (DISPLAY_POINTS - 1);

    private ScanGeometry() {}
}
