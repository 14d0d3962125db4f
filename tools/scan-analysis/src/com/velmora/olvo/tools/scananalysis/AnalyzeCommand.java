package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.tools.scananalysis.Columns.Kind;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

@Command(name = "analyze", sortOptions = false, mixinStandardHelpOptions = true,
        header = "Find the peaks of the five windows of each scan's display curve.",
        description = {
            "Analyses each scan with the library's algoProcess and prints, for each of the five windows"
                + " of the display curve (centres " + ScanGeometry.WINDOW_CENTRES_TEXT + "), whether a peak was"
                + " found, its maximum (peakPos), its edges (peakStartPos, peakEndPos) and the area between the"
                + " curve and the chord joining the edges.",
            "Positions are display indices " + ScanGeometry.LAST_DISPLAY_INDEX_TEXT + "; "
                + ScanGeometry.INDEX_POSITIONS_TEXT + "."},
        footer = {"", "With several scans, --plot writes one plot per scan and adds the scan file's name,"
                + " without its extension, to OUT:",
            "  --plot p.png a.txt b.txt     writes p-a.png and p-b.png",
            "  --plot p.png --rows s.csv    writes p-s-000001.png ... for each row, numbered by its LINE",
            "  --plot-rows 1,5,100-120      plots only those rows"})
final class AnalyzeCommand implements Callable<Integer> {
    static final Columns COLUMNS = Columns.of("scan", Kind.TEXT, "centre", Kind.INTEGER, "found", Kind.BOOLEAN,
            "peakPos", Kind.INTEGER, "peakStartPos", Kind.INTEGER, "peakEndPos", Kind.INTEGER, "area", Kind.FLOAT);

    @Spec
    private CommandSpec command;

    @Mixin
    private BatchOptions batch;

    @Option(names = "--plot", paramLabel = "OUT",
            description = "Also draw the display curve, the windows and the peaks to OUT (.png or .svg).")
    private Path plot;

    @Option(names = "--plot-rows", paramLabel = "LIST",
            description = "With --plot, plot only these rows of each file of rows (--rows, or a 2-D .npy),"
                    + " counted from 1 as in FILE:LINE, e.g. 1,5,100-120; every scan is still analysed.")
    private String plotRows;

    private final Streams io;

    AnalyzeCommand(Streams io) {
        this.io = io;
    }

    @Override
    public Integer call() throws Exception {
        batch.validate();
        PlotFiles plots = plot == null ? null : PlotFiles.of(command.commandLine(), plot, batch.files, batch.rows);
        if (plotRows != null && plots == null) {
            throw new ParameterException(command.commandLine(), "--plot-rows needs --plot");
        }
        PlotRows chosen = plotRows == null ? null : PlotRows.parse(command.commandLine(), plotRows);
        String problem = NativeLibrary.loadProblem();
        if (problem != null) {
            io.err().println("scan-analysis: " + problem);
            return ExitStatus.FAILED;
        }
        return batch.run(io, COLUMNS, scan -> {
            AlgoProcessResult analysis = ScanResultAnalysisAlgo.algoProcess(scan.samples());
            if (analysis == null) throw new IllegalStateException("the library returned no result");
            List<String[]> rows = new ArrayList<>(ScanGeometry.WINDOWS);
            for (Window window : Window.values()) {
                PeakInfo peak = window.peak(analysis);
                rows.add(new String[] {scan.label(), Integer.toString(window.centre), Boolean.toString(peak.findPeak),
                    Integer.toString(peak.peakPos), Integer.toString(peak.peakStartPos),
                    Integer.toString(peak.peakEndPos), Columns.text(peak.area)});
            }
            if (plots != null && (chosen == null || !scan.ofSeveral() || chosen.contains(scan.row()))) {
                try {
                    plots.write(scan, analysis);
                } catch (ToolException e) {
                    // The rows stand: they do not depend on the plot.
                    return new ScanOutcome(rows, Failure.failed(scan.label() + ": " + e.getMessage()));
                }
            }
            return ScanOutcome.of(rows);
        });
    }
}
