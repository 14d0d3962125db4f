package com.velmora.olvo.tools.scananalysis;

import java.util.ArrayList;
import java.util.List;

/**
 * What became of one scan: its output rows (cells as text, see {@link Columns}) and their text in
 * the output format (see {@link RowWriter#render}), a failure, or both (a scan whose plot could not
 * be written keeps its rows).
 */
record ScanOutcome(List<String[]> rows, String text, Failure failure) {
    ScanOutcome(List<String[]> rows, Failure failure) {
        this(rows, null, failure);
    }

    static ScanOutcome of(List<String[]> rows) {
        return new ScanOutcome(rows, null, null);
    }

    static ScanOutcome failed(Failure failure) {
        return new ScanOutcome(List.of(), null, failure);
    }

    ScanOutcome rendered(RowWriter writer) {
        return rows.isEmpty() ? this : new ScanOutcome(rows, writer.render(rows), failure);
    }

    /**
     * The work on the scans of one task, all in one call: one outcome per scan, in their order. A
     * {@link ToolException} carries a message for the user; it fails every scan of the call.
     */
    interface Work {
        List<ScanOutcome> apply(List<Scan> scans) throws ToolException;
    }

    /** {@code work} on {@code scans}, a failure of it made the failed outcome of each scan. */
    static List<ScanOutcome> of(Work work, List<Scan> scans) {
        if (scans.isEmpty()) return List.of();
        String failure;
        try {
            List<ScanOutcome> outcomes = work.apply(scans);
            if (outcomes.size() != scans.size()) {
                throw new IllegalStateException(outcomes.size() + " outcomes for " + scans.size() + " scans");
            }
            return outcomes;
        } catch (ToolException e) {
            failure = e.getMessage();
        } catch (RuntimeException | LinkageError e) {
            // The library reports its own failures as RuntimeException, a broken contract as a LinkageError.
            failure = "the analysis failed: " + e;
        }
        List<ScanOutcome> failed = new ArrayList<>(scans.size());
        for (Scan scan : scans) failed.add(failed(Failure.failed(scan.label() + ": " + failure)));
        return failed;
    }
}
