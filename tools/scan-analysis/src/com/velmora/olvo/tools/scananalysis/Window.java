package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import java.util.List;
import java.util.function.Function;

/**
 * The peak windows of the display curve, in order, as the result class names them (pin040 … pin200).
 * The build checks each name against the library's window centres (tools/scan-analysis/CMakeLists.txt).
 */
enum Window {
    PIN040(r -> r.pin040),
    PIN080(r -> r.pin080),
    PIN120(r -> r.pin120),
    PIN160(r -> r.pin160),
    PIN200(r -> r.pin200);

    /** {@link #values()} without a copy each time. */
    static final List<Window> ALL = List.of(values());

    final int centre = ScanGeometry.windowCentre(ordinal());
    private final Function<AlgoProcessResult, PeakInfo> field;

    Window(Function<AlgoProcessResult, PeakInfo> field) {
        this.field = field;
    }

    int start() {
        return ScanGeometry.windowStart(ordinal());
    }

    /** Exclusive. */
    int end() {
        return ScanGeometry.windowEnd(ordinal());
    }

    /** This window's peak of {@code result}; a missing one breaks the library's contract. */
    PeakInfo peak(AlgoProcessResult result) {
        PeakInfo peak = field.apply(result);
        if (peak == null) throw new IllegalStateException("the library returned no peak record for window " + centre);
        return peak;
    }
}
