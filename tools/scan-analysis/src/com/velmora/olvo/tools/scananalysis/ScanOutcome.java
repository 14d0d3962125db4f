package com.velmora.olvo.tools.scananalysis;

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

    /** The work on one scan; a {@link ToolException} carries a message for the user. */
    interface Work {
        ScanOutcome apply(Scan scan) throws ToolException;
    }

    /** {@code work} on {@code scan}, every failure of it made a failed outcome. */
    static ScanOutcome of(Work work, Scan scan) {
        try {
            return work.apply(scan);
        } catch (ToolException e) {
            return failed(Failure.failed(scan.label() + ": " + e.getMessage()));
        } catch (RuntimeException | LinkageError e) {
            // The library reports its own failures as RuntimeException, a broken contract as a LinkageError.
            return failed(Failure.failed(scan.label() + ": the analysis failed: " + e));
        }
    }
}
