package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import java.util.function.Function;

/** The five peak windows of the display curve, as the result class names them (pin040 … pin200). */
enum Window {
    PIN040(40, r -> r.pin040),
    PIN080(80, r -> r.pin080),
    PIN120(120, r -> r.pin120),
    PIN160(160, r -> r.pin160),
    PIN200(200, r -> r.pin200);

    /** Half the width of a window: window c covers display indices [c - 20, c + 20). */
    static final int HALF_WIDTH = 20;
    /** A peak is accepted only if its maximum lies this close to the centre. */
    static final int CENTRE_TOLERANCE = 15;

    final int centre;
    private final Function<AlgoProcessResult, PeakInfo> field;

    Window(int centre, Function<AlgoProcessResult, PeakInfo> field) {
        this.centre = centre;
        this.field = field;
    }

    int start() {
        return centre - HALF_WIDTH;
    }

    /** Exclusive. */
    int end() {
        return centre + HALF_WIDTH;
    }

    /** This window's peak of {@code result}; a missing one breaks the library's contract. */
    PeakInfo peak(AlgoProcessResult result) {
        PeakInfo peak = field.apply(result);
        if (peak == null) throw new IllegalStateException("the library returned no peak record for window " + centre);
        return peak;
    }
}
