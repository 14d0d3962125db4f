package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

@Command(name = "advise", sortOptions = false, mixinStandardHelpOptions = true,
        header = "Advise whether to take each scan again, and with which gain.",
        description = {
            "Asks the library whether each scan should be taken again, and with which gain code:"
                + " fScanQmxOptAlgoPreProcess (--variant f) or tScanQmxOptAlgoPreProcess (--variant t).",
            "Prints code (always 0 here: files without 1200 numbers are refused before), scanAgain and"
                + " suggestScanGain (1..255; the given gain when no new scan is needed)."})
final class AdviseCommand implements Callable<Integer> {
    enum Variant { F, T }

    @Option(names = "--variant", required = true, paramLabel = "f|t", description = "The scan type: f or t.")
    private Variant variant;

    @Option(names = "--gain", required = true, paramLabel = "G", description = "The gain code the scans were taken with.")
    private int gain;

    @Option(names = "--threshold", required = true, paramLabel = "T",
            description = "Signal threshold: a scan whose largest sample is not above it is taken again.")
    private int threshold;

    @Option(names = "--target", required = true, paramLabel = "S", description = "The largest sample aimed at.")
    private int target;

    @Mixin
    private BatchOptions batch;

    private final Streams io;

    AdviseCommand(Streams io) {
        this.io = io;
    }

    private record Advice(String label, OptAlgoPreProcessResult result) {}

    @Override
    public Integer call() {
        batch.validate();
        String problem = NativeLibrary.loadProblem();
        if (problem != null) {
            io.err().println("scan-analysis: " + problem);
            return ExitStatus.FAILED;
        }

        BatchOptions.Batch<Advice> result = batch.run(io, scan -> {
            OptAlgoPreProcessResult advice = variant == Variant.F
                    ? ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(scan.samples(), gain, threshold, target)
                    : ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(scan.samples(), gain, threshold, target);
            if (advice == null) throw new IllegalStateException("the library returned no result");
            return new Advice(scan.label(), advice);
        });

        ResultTable table = new ResultTable("scan", "code", "scanAgain", "suggestScanGain");
        for (Outcome<Advice> outcome : result.outcomes()) {
            if (!outcome.ok()) continue;
            OptAlgoPreProcessResult advice = outcome.result().result();
            table.add(outcome.result().label(), advice.code, advice.scanAgain, advice.suggestScanGain);
        }
        batch.outputFormat().write(table, io.out());
        io.out().flush();
        return batch.report(io, result);
    }
}
