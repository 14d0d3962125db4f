package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

@Command(name = "analyze", sortOptions = false, mixinStandardHelpOptions = true,
        header = "Find the peaks of the five windows of each scan's display curve.",
        description = {
            "Analyses each scan with the library's algoProcess and prints, for each of the five windows"
                + " of the display curve (centres 40, 80, 120, 160, 200), whether a peak was found, its"
                + " maximum (peakPos), its edges (peakStartPos, peakEndPos) and the area between the curve"
                + " and the chord joining the edges.",
            "Positions are display indices 0..249; index k stands for scan positions 4.8k to 4.8k + 4.6."},
        footer = {"", "With several scans, --plot writes one plot per scan and adds the scan file's name,"
                + " without its extension, to OUT:",
            "  --plot p.png a.txt b.txt     writes p-a.png and p-b.png",
            "  --plot p.png --rows s.csv    writes p-s-LINE.png for each row"})
final class AnalyzeCommand implements Callable<Integer> {
    @Spec
    private CommandSpec command;

    @Mixin
    private BatchOptions batch;

    @Option(names = "--plot", paramLabel = "OUT",
            description = "Also draw the display curve, the windows and the peaks to OUT (.png or .svg).")
    private Path plot;

    private final Streams io;

    AnalyzeCommand(Streams io) {
        this.io = io;
    }

    /** The five peaks of one scan, in window order. */
    private record ScanPeaks(String label, List<PeakInfo> peaks) {}

    @Override
    public Integer call() throws Exception {
        batch.validate();
        PlotFiles plots = plot == null ? null : PlotFiles.of(command.commandLine(), plot, batch.files, batch.rows);
        String problem = NativeLibrary.loadProblem();
        if (problem != null) {
            io.err().println("scan-analysis: " + problem);
            return ExitStatus.FAILED;
        }

        BatchOptions.Batch<ScanPeaks> result = batch.run(io, scan -> {
            AlgoProcessResult analysis = ScanResultAnalysisAlgo.algoProcess(scan.samples());
            if (analysis == null) throw new IllegalStateException("the library returned no result");
            List<PeakInfo> peaks = Arrays.stream(Window.values()).map(w -> w.peak(analysis)).toList();
            if (plots != null) plots.write(scan, analysis);
            return new ScanPeaks(scan.label(), peaks);
        });

        ResultTable table = new ResultTable("scan", "centre", "found", "peakPos", "peakStartPos", "peakEndPos", "area");
        for (Outcome<ScanPeaks> outcome : result.outcomes()) {
            if (!outcome.ok()) continue;
            for (Window window : Window.values()) {
                PeakInfo peak = outcome.result().peaks().get(window.ordinal());
                table.add(outcome.result().label(), window.centre, peak.findPeak, peak.peakPos, peak.peakStartPos,
                        peak.peakEndPos, peak.area);
            }
        }
        batch.outputFormat().write(table, io.out());
        io.out().flush();
        return batch.report(io, result);
    }
}
