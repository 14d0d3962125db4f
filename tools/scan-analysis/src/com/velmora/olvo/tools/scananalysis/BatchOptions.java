package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import picocli.CommandLine.ArgGroup;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/** The inputs and the batch and output options both commands share, and the running of a batch. */
final class BatchOptions {
    @Spec(Spec.Target.MIXEE)
    private CommandSpec command;

    @Parameters(paramLabel = "FILE", arity = "1..*",
            description = "Scan files; - reads standard input. Each holds " + ScanGeometry.SAMPLES + " numbers"
                    + " separated by white space, commas or new lines; # starts a comment. A FILE ending in .npy"
                    + " is a NumPy array of shape (" + ScanGeometry.SAMPLES + ",) or (N, " + ScanGeometry.SAMPLES
                    + "), float32 or float64.")
    List<String> files = new ArrayList<>();

    @Option(names = "--rows",
            description = "Each file holds one scan per line (CSV: " + ScanGeometry.SAMPLES + " numbers per row).")
    boolean rows;

    @Option(names = {"-j", "--jobs"}, paramLabel = "N",
            description = "Threads that parse and analyse scans, 1 to " + Pipeline.MAX_JOBS
                    + " (default: the number of cores, ${DEFAULT-VALUE}).")
    int jobs = Runtime.getRuntime().availableProcessors();

    @Option(names = {"-q", "--quiet"}, description = "No progress bar and no summary; failures are still listed.")
    boolean quiet;

    @ArgGroup(exclusive = true)
    Format format = new Format();

    static final class Format {
        @Option(names = "--json", required = true, description = "Write JSON: an array of objects, one per row.")
        boolean json;

        @Option(names = "--csv", required = true, description = "Write CSV with a header line.")
        boolean csv;

        OutputFormat choice() {
            return json ? OutputFormat.JSON : csv ? OutputFormat.CSV : OutputFormat.TABLE;
        }
    }

    OutputFormat outputFormat() {
        return format == null ? OutputFormat.TABLE : format.choice();
    }

    /** Refuses what cannot be run, before any scan is read. */
    void validate() {
        if (jobs < 1 || jobs > Pipeline.MAX_JOBS) {
            throw new ParameterException(command.commandLine(),
                    "--jobs must be between 1 and " + Pipeline.MAX_JOBS + ", not " + jobs);
        }
        if (files.stream().filter(InputReader.STDIN::equals).count() > 1) {
            throw new ParameterException(command.commandLine(), "standard input (-) can be read only once");
        }
    }

    /** The outcome of scan {@code i} of a chunk, made of the chunk's results for {@code task}. */
    interface EachScan {
        ScanOutcome outcome(Scan scan, int i, ScanChunks.Chunk chunk) throws ToolException;
    }

    /**
     * Runs {@code task} on the scans of the inputs, each chunk in one call, and makes each scan's
     * outcome with {@code each}, writing rows and failures as they come, then the summary; returns the exit status: 1 when anything failed on the tool's side (the output
     * included), else 2 when an input was bad, else 0.
     */
    int run(Streams io, Columns columns, ScanChunks.Task task, EachScan each) throws InterruptedException {
        boolean oneScanPerInput = !rows && files.stream().noneMatch(InputReader::isNpy);
        Progress progress = new Progress(io.err(), io.terminal() && !quiet, files, oneScanPerInput);
        OutputText text = new OutputText(io.out());
        try {
            RowWriter writer = outputFormat().open(columns, text);
            BatchResults results = new BatchResults(io, progress, text, writer);
            ScanOutcome.Work work = new ScanOutcome.Work(task, (scans, chunk) -> {
                List<ScanOutcome> outcomes = new ArrayList<>(scans.size());
                for (int i = 0; i < scans.size(); i++) {
                    outcomes.add(each.outcome(scans.get(i), i, chunk).rendered(writer));
                }
                return outcomes;
            });
            Pipeline.run(new InputReader(files, rows, io.in(), progress, work, jobs), jobs, results);
            writer.finish();
            text.flush();
            progress.clear();
            if (!quiet) {
                io.err().println("scan-analysis: "
                        + Progress.summary(results.scans(), results.failures(), progress.elapsedSeconds()));
            }
            return results.status();
        } catch (IOException e) {
            progress.clear();
            io.err().println("scan-analysis: cannot write the results: " + Printable.of(String.valueOf(e.getMessage())));
            return ExitStatus.FAILED;
        }
    }
}
