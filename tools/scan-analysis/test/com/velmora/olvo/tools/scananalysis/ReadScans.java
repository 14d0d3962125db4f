package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/** Runs the tool's reading side over inputs and gives back, in order, each scan read and each failure. */
final class ReadScans {
    /** A scan read, or the failure in its place. */
    record Read(Scan scan, Failure failure) {
        boolean ok() {
            return failure == null;
        }
    }

    private ReadScans() {}

    static List<Read> read(List<String> inputs, boolean rows, InputStream stdin, int jobs) {
        Map<String, Scan> scans = new ConcurrentHashMap<>();
        ScanOutcome.Work keep = new ScanOutcome.Work(ScanChunks.Task.SAMPLES, (read, chunk) -> {
            List<ScanOutcome> outcomes = new ArrayList<>();
            for (Scan scan : read) {
                scans.put(scan.label(), scan);
                outcomes.add(ScanOutcome.of(List.<String[]>of(new String[] {scan.label()})));
            }
            return outcomes;
        });
        List<Read> reads = new ArrayList<>();
        Pipeline.Results results = new Pipeline.Results() {
            @Override
            public void outcomes(List<ScanOutcome> outcomes, boolean moreReady) {
                for (ScanOutcome outcome : outcomes) {
                    if (!outcome.rows().isEmpty()) reads.add(new Read(scans.get(outcome.rows().get(0)[0]), null));
                    if (outcome.failure() != null) reads.add(new Read(null, outcome.failure()));
                }
            }

            @Override
            public void waiting() {}
        };
        Progress progress = new Progress(System.err, false, inputs, false);
        try {
            Pipeline.run(new InputReader(inputs, rows, stdin, progress, keep), jobs, results);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException(e);
        }
        return reads;
    }

    static List<Read> read(String input, boolean rows) {
        return read(List.of(input), rows, InputStream.nullInputStream(), 2);
    }
}
