package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.util.List;

/**
 * The writing side of a batch: each scan's rows go to standard output and each failure to
 * standard error as they are reached, in input order. Only counts are kept.
 */
final class BatchResults implements Pipeline.Results {
    private final Streams io;
    private final Progress progress;
    private final OutputText text;
    private final RowWriter rows;
    private long scans;
    private long failures;
    private int status = ExitStatus.OK;

    BatchResults(Streams io, Progress progress, OutputText text, RowWriter rows) {
        this.io = io;
        this.progress = progress;
        this.text = text;
        this.rows = rows;
    }

    @Override
    public void outcomes(List<ScanOutcome> outcomes, boolean moreReady) throws IOException {
        for (ScanOutcome outcome : outcomes) {
            if (!outcome.rows().isEmpty()) rows.write(outcome.rows(), outcome.text());
            if (outcome.failure() != null) report(outcome.failure());
        }
        scans += outcomes.size();
        progress.scansDone(outcomes.size());
        // Written at once when nothing else is ready, so that each result shows as soon as it can.
        if (moreReady) {
            text.flushFullBlocks();
        } else {
            text.flush();
        }
    }

    @Override
    public void waiting() {
        progress.draw();
    }

    long scans() {
        return scans;
    }

    long failures() {
        return failures;
    }

    /** 1 when anything failed on the tool's side, else 2 when an input was bad, else 0. */
    int status() {
        return status;
    }

    private void report(Failure failure) throws IOException {
        failures++;
        if (status != ExitStatus.FAILED) status = failure.kind().exitStatus;
        // The rows before it go first, for a reader of both streams on one terminal.
        text.flush();
        progress.clear();
        io.err().println("scan-analysis: " + Printable.of(failure.message()));
    }
}
