package com.velmora.olvo.testsupport;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/**
 * Starts a main class in a JVM of its own, in a fresh working directory, so that a crash of the
 * library ends only that JVM and leaves its evidence (exit status, hs_err_pid*.log) to be checked.
 */
public final class ChildJvm {
    /** What a child left behind. The directory is kept only when something went wrong. */
    public record Outcome(int exitCode, boolean timedOut, String output, List<String> crashLogs, Path directory) {
        /** 128 + n is how a shell reports death by signal n: 134 SIGABRT, 139 SIGSEGV. */
        public boolean diedBySignal() {
            return exitCode >= 128;
        }

        public boolean clean() {
            return !timedOut && exitCode == 0 && crashLogs.isEmpty();
        }

        public String describe() {
            return "exit " + exitCode + (timedOut ? " (killed: no answer in time)" : "") + ", crash logs "
                    + crashLogs + ", directory " + directory + ", output:\n" + output;
        }
    }

    private ChildJvm() {}

    /** The class path of the jar or directory that holds {@code type}. */
    public static String locationOf(Class<?> type) {
        try {
            return Path.of(type.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
        } catch (java.net.URISyntaxException error) {
            throw new IllegalStateException(error);
        }
    }

    /** A class path named by an environment variable the build sets. */
    public static String classPathFromEnvironment(String variable) {
        String value = System.getenv(variable);
        if (value == null || value.isEmpty()) {
            throw new IllegalStateException(variable + " is not set: run this test through ctest");
        }
        return value;
    }

    /** This JVM's library path as an option for a child: the library under test, whichever build this is. */
    public static String sameLibraryPath() {
        return "-Djava.library.path=" + System.getProperty("java.library.path");
    }

    public static Outcome run(long timeoutSeconds, List<String> jvmOptions, String classPath, Class<?> mainClass,
            String... arguments) throws IOException, InterruptedException {
        return run(timeoutSeconds, List.of(), jvmOptions, classPath, mainClass.getName(), arguments);
    }

    /**
     * Runs {@code launcher} (such as {@code unshare} or {@code setpriv} with its options) followed by
     * this JVM's {@code java}, with {@code jvmOptions}, the class path and the main class.
     */
    public static Outcome run(long timeoutSeconds, List<String> launcher, List<String> jvmOptions, String classPath,
            String mainClass, String... arguments) throws IOException, InterruptedException {
        Path directory = Files.createTempDirectory("scan-child-jvm-");
        List<String> command = new ArrayList<>(launcher);
        command.add(javaExecutable());
        command.addAll(jvmOptions);
        command.add("-cp");
        command.add(classPath);
        command.add(mainClass);
        command.addAll(Arrays.asList(arguments));

        Path log = directory.resolve("output.txt");
        Process process = new ProcessBuilder(command).directory(directory.toFile()).redirectErrorStream(true)
                .redirectOutput(log.toFile()).start();
        boolean timedOut = !process.waitFor(timeoutSeconds, TimeUnit.SECONDS);
        if (timedOut) {
            process.destroyForcibly();
        }
        int exitCode = process.waitFor();
        String output = Files.readString(log);
        List<String> crashLogs;
        try (Stream<Path> files = Files.list(directory)) {
            crashLogs = files.map(path -> path.getFileName().toString())
                    .filter(name -> name.startsWith("hs_err_pid") && name.endsWith(".log")).sorted().toList();
        }
        Outcome outcome = new Outcome(exitCode, timedOut, output, crashLogs, directory);
        if (outcome.clean()) {
            deleteTree(directory);
        }
        return outcome;
    }

    /** The {@code java} of this JVM, so that a child runs under the same JDK. */
    public static String javaExecutable() {
        return Path.of(System.getProperty("java.home"), "bin", "java").toString();
    }

    public static void deleteTree(Path directory) throws IOException {
        try (Stream<Path> paths = Files.walk(directory)) {
            for (Path path : paths.sorted(Comparator.reverseOrder()).toList()) {
                Files.delete(path);
            }
        }
    }
}
