package com.velmora.olvo.tools.scananalysis;

import java.util.ArrayList;
import java.util.List;
import picocli.CommandLine.ArgGroup;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/** The inputs and the batch and output options both commands share, and the batch's closing report. */
final class BatchOptions {
    @Spec(Spec.Target.MIXEE)
    private CommandSpec command;

    @Parameters(paramLabel = "FILE", arity = "1..*",
            description = "Scan files; - reads standard input. Each holds 1200 numbers separated by white"
                    + " space, commas or new lines; # starts a comment.")
    List<String> files = new ArrayList<>();

    @Option(names = "--rows", description = "Each file holds one scan per line (CSV: 1200 numbers per row).")
    boolean rows;

    @Option(names = {"-j", "--jobs"}, paramLabel = "N",
            description = "Scans worked on in parallel (default: the number of cores, ${DEFAULT-VALUE}).")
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
        if (jobs < 1) throw new ParameterException(command.commandLine(), "--jobs must be at least 1, not " + jobs);
        if (files.stream().filter(ScanReader.STDIN::equals).count() > 1) {
            throw new ParameterException(command.commandLine(), "standard input (-) can be read only once");
        }
    }

    /** The outcomes of a batch in input order, and how long it took. */
    record Batch<R>(List<Outcome<R>> outcomes, double seconds) {}

    <R> Batch<R> run(Streams io, BatchRunner.Work<R> work) {
        Progress progress = new Progress(io.err(), io.terminal() && !quiet, rows, files.size());
        List<Outcome<R>> outcomes = BatchRunner.run(files, new ScanReader(rows, io.in()), jobs, progress, work);
        progress.clear();
        return new Batch<>(outcomes, progress.elapsedSeconds());
    }

    /**
     * Lists the failures and then the summary on standard error, after the results, and gives the
     * exit status: 1 when anything failed on the tool's side, else 2 when an input was bad, else 0.
     */
    int report(Streams io, Batch<?> batch) {
        int status = ExitStatus.OK;
        int scans = batch.outcomes().size();
        List<Failure> failures = batch.outcomes().stream().filter(o -> !o.ok()).map(Outcome::failure).toList();
        if (!failures.isEmpty()) {
            io.err().println("scan-analysis: " + failures.size() + " of " + scans + (scans == 1 ? " scan" : " scans")
                    + " failed:");
        }
        for (Failure failure : failures) {
            io.err().println("  " + failure.message());
            if (status != ExitStatus.FAILED) status = failure.kind().exitStatus;
        }
        if (!quiet) io.err().println("scan-analysis: " + Progress.summary(scans, failures.size(), batch.seconds()));
        return status;
    }
}
