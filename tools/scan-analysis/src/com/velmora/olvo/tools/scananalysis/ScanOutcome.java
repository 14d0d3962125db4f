package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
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

    /**
     * The outcome of {@code label} (an input, or a part of one) when the library failed: it reports
     * its own failures as RuntimeException, a broken contract as a LinkageError.
     */
    static ScanOutcome analysisFailed(String label, Throwable e) {
        return failed(Failure.failed(label + ": " + analysisFailure(e)));
    }

    private static String analysisFailure(Throwable e) {
        return "the analysis failed: " + e;
    }

    ScanOutcome rendered(RowWriter writer) {
        return rows.isEmpty() ? this : new ScanOutcome(rows, writer.render(rows), failure);
    }

    /**
     * The work on the scans of one task: {@code task}, what the native call that reads the task's
     * chunk does with its scans, and {@code outcomes}, which makes their outcomes of its results.
     */
    record Work(ScanChunks.Task task, Outcomes outcomes) {}

    /**
     * One outcome per scan of a chunk, in their order. A {@link ToolException} carries a message
     * for the user; it fails every scan of the chunk.
     */
    interface Outcomes {
        List<ScanOutcome> of(List<Scan> scans, ScanChunks.Chunk chunk) throws ToolException;
    }

    /** {@code work} on {@code scans} of {@code chunk}, a failure of it made the failed outcome of each scan. */
    static List<ScanOutcome> of(Work work, List<Scan> scans, ScanChunks.Chunk chunk) {
        if (scans.isEmpty()) return List.of();
        String failure;
        try {
            List<ScanOutcome> outcomes = work.outcomes().of(scans, chunk);
            if (outcomes.size() != scans.size()) {
                throw new IllegalStateException(outcomes.size() + " outcomes for " + scans.size() + " scans");
            }
            return outcomes;
        } catch (ToolException e) {
            failure = e.getMessage();
        } catch (RuntimeException | LinkageError e) {
            failure = analysisFailure(e);
        }
        List<ScanOutcome> failed = new ArrayList<>(scans.size());
        for (Scan scan : scans) failed.add(failed(Failure.failed(scan.label() + ": " + failure)));
        return failed;
    }
}
