package com.velmora.olvo.tools.scananalysis;

import java.util.ArrayList;
import java.util.List;

/**
 * What one task read, in input order: scans, and failures of the lines or rows that were no scan.
 * The scans are then analysed all at once, in one call of the work, and their outcomes take their
 * places among the failures.
 */
final class TaskScans {
    private final List<Scan> scans = new ArrayList<>();
    // A null stands for the next scan's outcome.
    private final List<ScanOutcome> outcomes = new ArrayList<>();

    void scan(Scan scan) {
        scans.add(scan);
        outcomes.add(null);
    }

    void failed(ScanOutcome failure) {
        outcomes.add(failure);
    }

    List<ScanOutcome> outcomes(ScanOutcome.Work work) {
        List<ScanOutcome> analysed = ScanOutcome.of(work, scans);
        int next = 0;
        for (int i = 0; i < outcomes.size(); i++) {
            if (outcomes.get(i) == null) outcomes.set(i, analysed.get(next++));
        }
        return outcomes;
    }

    /** The one outcome of a task that read one scan or failed. */
    static List<ScanOutcome> of(Scan scan, ScanOutcome.Work work) {
        TaskScans task = new TaskScans();
        task.scan(scan);
        return task.outcomes(work);
    }
}
