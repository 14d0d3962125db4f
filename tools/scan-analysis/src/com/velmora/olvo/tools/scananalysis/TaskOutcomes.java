package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.LongSupplier;

/**
 * The outcomes of one task, in input order: the task's chunk goes through one native call, which
 * parses its scans and computes their results; the scans' outcomes then take their places among
 * the failures of the lines or rows that were no scan.
 */
final class TaskOutcomes {
    /** The native call of one chunk. */
    interface Call {
        ScanChunks.Chunk run(ScanChunks.Task task);
    }

    private TaskOutcomes() {}

    static List<ScanOutcome> of(ScanOutcome.Work work, Call call, String label, String stem) {
        return of(work, call, label, stem, () -> 1);
    }

    /** The chunk's lines numbered from 1 by {@code call}, its first being line {@code firstLine}. */
    static List<ScanOutcome> of(ScanOutcome.Work work, Call call, String label, String stem, LongSupplier firstLine) {
        ScanChunks.Chunk chunk;
        try {
            chunk = call.run(work.task());
        } catch (RuntimeException | LinkageError e) {
            // The library reports its own failures as RuntimeException, a broken contract as a LinkageError.
            return List.of(ScanOutcome.failed(Failure.failed(label + ": the analysis failed: " + e)));
        }
        return of(work, chunk, label, stem, firstLine.getAsLong() - 1);
    }

    static List<ScanOutcome> of(ScanOutcome.Work work, ScanChunks.Chunk chunk, String label, String stem) {
        return of(work, chunk, label, stem, 0);
    }

    /** {@code shift}: what the chunk's line numbers lack (a line 0, the whole input, keeps its 0). */
    private static List<ScanOutcome> of(ScanOutcome.Work work, ScanChunks.Chunk chunk, String label, String stem,
                                        long shift) {
        long[] lines = chunk.lines.clone();
        for (int i = 0; i < lines.length; i++) if (lines[i] > 0) lines[i] += shift;
        long[] failed = chunk.failureLines.clone();
        for (int i = 0; i < failed.length; i++) if (failed[i] > 0) failed[i] += shift;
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
