package com.velmora.olvo.tools.scananalysis;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.AutoComplete;
import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.IVersionProvider;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/** The scan-analysis command line: picks the command and maps every outcome to an exit status. */
@Command(name = "scan-analysis", mixinStandardHelpOptions = true, versionProvider = ScanAnalysis.Version.class,
        description = "Peak analysis and gain advice of 1200-sample scans, computed by the native scan"
                + " analysis library.")
public final class ScanAnalysis implements Callable<Integer> {
    @Spec
    private CommandSpec command;

    public static void main(String[] args) {
        System.exit(run(args, Streams.ofProcess()));
    }

    /** Runs one command line and returns its exit status; never calls System.exit. */
    static int run(String[] args, Streams io) {
        // Plots are drawn off screen; this must be set before the first AWT class loads.
        if (System.getProperty("java.awt.headless") == null) System.setProperty("java.awt.headless", "true");

        CommandLine commandLine = new CommandLine(new ScanAnalysis())
                .addSubcommand(new AnalyzeCommand(io))
                .addSubcommand(new AdviseCommand(io))
                .addSubcommand(new AutoComplete.GenerateCompletion())
                .setCaseInsensitiveEnumValuesAllowed(true)
                .setOut(new PrintWriter(io.out(), true))
                .setErr(new PrintWriter(io.err(), true))
                .setParameterExceptionHandler(ScanAnalysis::usageError)
                .setExecutionExceptionHandler((e, failed, parsed) -> {
                    failed.getErr().println("scan-analysis: internal error: " + Printable.of(String.valueOf(e)));
                    e.printStackTrace(failed.getErr());
                    return ExitStatus.FAILED;
                });
        // The bash completion script (`scan-analysis generate-completion`), installed with the tool.
        commandLine.getSubcommands().get("generate-completion").getCommandSpec().usageMessage().hidden(true);
        List<CommandLine> commands = new ArrayList<>(commandLine.getSubcommands().values());
        commands.add(commandLine);
        for (CommandLine each : commands) {
            each.getCommandSpec().usageMessage().exitCodeListHeading("%nExit status:%n")
                    .exitCodeList(ExitStatus.help());
        }
        return commandLine.execute(args);
    }

    /** A wrong command line: the reason and where to read more, not the whole help. */
    private static int usageError(ParameterException e, String[] args) {
        CommandLine failed = e.getCommandLine();
        PrintWriter err = failed.getErr();
        err.println("scan-analysis: " + Printable.of(String.valueOf(e.getMessage())));
        CommandLine.UnmatchedArgumentException.printSuggestions(e, err);
        err.println("try '" + failed.getCommandSpec().qualifiedName() + " --help'");
        return ExitStatus.BAD_INPUT;
    }

    @Override
    public Integer call() {
        throw new ParameterException(command.commandLine(), "missing command: analyze or advise");
    }

    static final class Version implements IVersionProvider {
        @Override
        public String[] getVersion() {
            return new String[] {"scan-analysis " + BuildInfo.VERSION};
        }
    }
}
