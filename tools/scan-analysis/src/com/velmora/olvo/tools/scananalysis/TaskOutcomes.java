package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The outcomes of one task, in input order: the scans of the part of an input that a native reader
 * gave, with their results, take their places among the failures of the lines or rows that were
 * no scan.
 */
final class TaskOutcomes {
    private TaskOutcomes() {}

    /** A line 0 (or row 0) is the whole input, named by {@code label} alone. */
    static List<ScanOutcome> of(ScanOutcome.Work work, ScanChunks.Chunk chunk, String label, String stem) {
        long[] lines = chunk.lines;
        long[] failed = chunk.failureLines;
        List<Scan> scans = new ArrayList<>(lines.length);
        String labelOfLine = label.concat(":");
        for (int i = 0; i < lines.length; i++) {
            float[] samples = chunk.samples == null ? null
                    : Arrays.copyOfRange(chunk.samples, i * ScanGeometry.SAMPLES, (i + 1) * ScanGeometry.SAMPLES);
            String scanLabel = lines[i] > 0 ? labelOfLine.concat(Long.toString(lines[i])) : label;
            scans.add(new Scan(scanLabel, stem, samples, lines[i]));
        }
        List<ScanOutcome> analysed = ScanOutcome.of(work, scans, chunk);
        List<ScanOutcome> outcomes = new ArrayList<>(analysed.size() + failed.length);
        int scan = 0;
        for (int failure = 0; failure < failed.length; failure++) {
            while (scan < lines.length && lines[scan] < failed[failure]) outcomes.add(analysed.get(scan++));
            String where = failed[failure] > 0 ? label + ":" + failed[failure] : label;
            outcomes.add(ScanOutcome.failed(Failure.badInput(where + ": " + chunk.failureMessages[failure])));
        }
        while (scan < lines.length) outcomes.add(analysed.get(scan++));
        return outcomes;
    }
}
