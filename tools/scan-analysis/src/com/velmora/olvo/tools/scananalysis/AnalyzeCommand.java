package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.tools.scananalysis.Columns.Kind;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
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
            "Analyses each scan as the library's algoProcess does (the scans of each chunk in one call) and prints, for each of the five windows"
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
        if (!NativeLibrary.loaded(io)) return ExitStatus.FAILED;
        int status = batch.run(io, COLUMNS, ScanChunks.Task.ANALYSE, (scan, i, chunk) -> {
            ScanBatch.Analyses analyses = chunk.analyses;
            List<String[]> rows = new ArrayList<>(ScanGeometry.WINDOWS);
            for (Window window : Window.ALL) {
                int cell = i * ScanGeometry.WINDOWS + window.ordinal();
                rows.add(new String[] {scan.label(), Columns.integer(window.centre),
                    Boolean.toString(analyses.found[cell]), Columns.integer(analyses.peakPos[cell]),
                    Columns.integer(analyses.peakStartPos[cell]), Columns.integer(analyses.peakEndPos[cell]),
                    Columns.text(analyses.area[cell])});
            }
            boolean drawn = plots != null && (chosen == null || !scan.ofSeveral() || chosen.choose(scan));
            return drawn ? plotted(plots, scan, analysisOf(analyses, i), rows) : ScanOutcome.of(rows);
        });
        // Rows asked for but not plotted: known only at the end, so reported after everything else.
        for (String unplotted : chosen == null ? List.<String>of() : chosen.problems(batch.files)) {
            io.err().println("scan-analysis: " + Printable.of(unplotted));
            if (status != ExitStatus.FAILED) status = ExitStatus.BAD_INPUT;
        }
        return status;
    }

    private static ScanOutcome plotted(PlotFiles plots, Scan scan, AlgoProcessResult analysis, List<String[]> rows) {
        try {
            plots.write(scan, analysis);
            return ScanOutcome.of(rows);
        } catch (ToolException e) {
            // The rows stand: they do not depend on the plot.
            return new ScanOutcome(rows, Failure.failed(scan.label() + ": " + e.getMessage()));
        }
    }

    /** Scan {@code i}'s row of a bulk analysis as the single-scan result the plot draws. */
    private static AlgoProcessResult analysisOf(ScanBatch.Analyses analyses, int i) {
        AlgoProcessResult analysis = new AlgoProcessResult();
        int points = ScanGeometry.DISPLAY_POINTS;
        analysis.displayData = Arrays.copyOfRange(analyses.display, i * points, (i + 1) * points);
        PeakInfo[] peaks = new PeakInfo[ScanGeometry.WINDOWS];
        for (int w = 0; w < peaks.length; w++) {
            int cell = i * ScanGeometry.WINDOWS + w;
            peaks[w] = new PeakInfo();
            peaks[w].findPeak = analyses.found[cell];
            peaks[w].peakPos = analyses.peakPos[cell];
            peaks[w].peakStartPos = analyses.peakStartPos[cell];
            peaks[w].peakEndPos = analyses.peakEndPos[cell];
            peaks[w].area = analyses.area[cell];
        }
        analysis.pin040 = peaks[0];
        analysis.pin080 = peaks[1];
        analysis.pin120 = peaks[2];
        analysis.pin160 = peaks[3];
        analysis.pin200 = peaks[4];
        return analysis;
    }
}
