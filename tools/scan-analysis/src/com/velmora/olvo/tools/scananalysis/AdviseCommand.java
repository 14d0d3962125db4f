package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.tools.scananalysis.Columns.Kind;
import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import java.util.Arrays;
import java.util.Iterator;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

@Command(name = "advise", sortOptions = false, mixinStandardHelpOptions = true,
        header = "Advise whether to take each scan again, and with which gain.",
        description = {
            "Asks the library whether each scan should be taken again, and with which gain code:"
                + " fScanQmxOptAlgoPreProcess (--variant f) or tScanQmxOptAlgoPreProcess (--variant t).",
            "Prints code (always 0 here: files without " + ScanGeometry.SAMPLES + " numbers are refused before),"
                + " scanAgain and suggestScanGain (" + AdviseCommand.MIN_GAIN + ".." + AdviseCommand.MAX_GAIN
                + "; the given gain when no new scan is needed)."})
final class AdviseCommand implements Callable<Integer> {
    static final int MIN_GAIN = 1;
    static final int MAX_GAIN = 255;
    static final Columns COLUMNS = Columns.of("scan", Kind.TEXT, "code", Kind.INTEGER, "scanAgain", Kind.BOOLEAN,
            "suggestScanGain", Kind.INTEGER);

    enum Variant { F, T }

    /** The values shell completion offers for --variant: as the help writes them (any case is taken). */
    static final class VariantNames implements Iterable<String> {
        @Override
        public Iterator<String> iterator() {
            return Arrays.stream(Variant.values()).map(v -> v.name().toLowerCase(Locale.ROOT)).iterator();
        }
    }

    @Spec
    private CommandSpec command;

    @Option(names = "--variant", required = true, paramLabel = "f|t", completionCandidates = VariantNames.class,
            description = "The scan type: f or t.")
    private Variant variant;

    @Option(names = "--gain", required = true, paramLabel = "G",
            description = "The gain code the scans were taken with, " + MIN_GAIN + " to " + MAX_GAIN + ".")
    private int gain;

    @Option(names = "--threshold", required = true, paramLabel = "T",
            description = "Signal threshold, above 0: a scan whose largest sample is not above it is taken again.")
    private int threshold;

    @Option(names = "--target", required = true, paramLabel = "S", description = "The largest sample aimed at, above 0.")
    private int target;

    @Mixin
    private BatchOptions batch;

    private final Streams io;

    AdviseCommand(Streams io) {
        this.io = io;
    }

    @Override
    public Integer call() throws InterruptedException {
        batch.validate();
        if (gain < MIN_GAIN || gain > MAX_GAIN) {
            throw new ParameterException(command.commandLine(),
                    "--gain must be a gain code from " + MIN_GAIN + " to " + MAX_GAIN + ", not " + gain);
        }
        if (threshold <= 0) {
            throw new ParameterException(command.commandLine(), "--threshold must be above 0, not " + threshold);
        }
        if (target <= 0) throw new ParameterException(command.commandLine(), "--target must be above 0, not " + target);
        if (!NativeLibrary.loaded(io)) return ExitStatus.FAILED;
        ScanChunks.Task task = ScanChunks.Task.advise(variant == Variant.T, gain, threshold, target);
        return batch.run(io, COLUMNS, task, (scan, i, chunk) -> {
            ScanBatch.Advices advices = chunk.advices;
            return ScanOutcome.of(List.<String[]>of(new String[] {scan.label(), Columns.integer(advices.code[i]),
                Boolean.toString(advices.scanAgain[i]), Columns.integer(advices.suggestScanGain[i])}));
        });
    }
}
