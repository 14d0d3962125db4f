package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.Run;
import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;

/**
 * The tool in a JVM of its own, as its launcher starts it: for a working folder of its own, JVM
 * options such as a heap limit, or a real process's streams.
 */
final class ChildTool {
    private ChildTool() {}

    static String classPath() {
        String classPath = System.getenv("SCAN_ANALYSIS_CLASS_PATH");
        assertTrue(classPath != null && !classPath.isEmpty(),
                "SCAN_ANALYSIS_CLASS_PATH must hold the tool's class path (the CTest test sets it)");
        return classPath;
    }

    /** The command that starts the tool with {@code jvmOptions} before the class and {@code args} after it. */
    static List<String> command(List<String> jvmOptions, List<String> args) {
        List<String> command = new ArrayList<>();
        command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        command.add("--enable-native-access=ALL-UNNAMED");
        command.add("-Djava.awt.headless=true");
        command.add("-Djava.library.path=" + System.getProperty("java.library.path"));
        command.addAll(jvmOptions);
        command.add("-cp");
        command.add(classPath());
        command.add(ScanAnalysis.class.getName());
        command.addAll(args);
        return command;
    }

    /** What a test writes to the tool's standard input. */
    interface Feed {
        void write(OutputStream stdin) throws IOException;
    }

    /** Runs the tool in {@code folder}, with {@code feed} writing its standard input (null: none), and waits for it. */
    static Run run(Path folder, Feed feed, List<String> jvmOptions, List<String> args) throws IOException,
            InterruptedException {
        return run(folder, feed, jvmOptions, Map.of(), args);
    }

    /** {@link #run(Path, Feed, List, List)} with {@code environment} added to this process's. */
    static Run run(Path folder, Feed feed, List<String> jvmOptions, Map<String, String> environment, List<String> args)
            throws IOException, InterruptedException {
        Path out = Files.createTempFile("scan-analysis-out", ".txt");
        Path err = Files.createTempFile("scan-analysis-err", ".txt");
        try {
            ProcessBuilder builder = new ProcessBuilder(command(jvmOptions, args)).directory(folder.toFile())
                    .redirectOutput(out.toFile()).redirectError(err.toFile());
            builder.environment().putAll(environment);
            if (feed == null) builder.redirectInput(ProcessBuilder.Redirect.from(new File("/dev/null")));
            Process process = builder.start();
            CompletableFuture<Void> fed = feed == null ? CompletableFuture.completedFuture(null)
                    : CompletableFuture.runAsync(() -> {
                        try (OutputStream stdin = process.getOutputStream()) {
                            feed.write(stdin);
                        } catch (IOException e) {
                            throw new UncheckedIOException(e);
                        }
                    });
            if (!process.waitFor(5, TimeUnit.MINUTES)) {
                process.destroyForcibly();
                throw new AssertionError("the tool did not end within 5 minutes: " + args);
            }
            fed.join();
            return new Run(process.exitValue(), Files.readString(out, StandardCharsets.UTF_8),
                    Files.readString(err, StandardCharsets.UTF_8));
        } finally {
            Files.deleteIfExists(out);
            Files.deleteIfExists(err);
        }
    }
}
