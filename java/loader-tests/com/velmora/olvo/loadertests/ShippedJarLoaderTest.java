package com.velmora.olvo.loadertests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.velmora.olvo.testsupport.ChildJvm;
import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarFile;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The shipped jar's loader in child JVMs of the JDK running this test, each analysing one scan
 * (JarOnlyCheck): extraction folders given as relative or empty paths, folders that other users
 * could tamper with, a second user who tries to swap the library in, a noexec temporary folder,
 * and the jar on the boot class path. The cases that need a second user or a mount run as root only.
 */
class ShippedJarLoaderTest {
    static final long TIMEOUT_SECONDS = 60;
    static final String EXTRACT_DIR = "com.velmora.olvo.nativeExtractDir";
    static final String SUBSTITUTE_RAN = "SUBSTITUTED LIBRARY RAN";
    static final Pattern ANALYSED = Pattern.compile("analysed: peak at 12[0-9]");
    static final int OTHER_USER = 65534;
    static final boolean ROOT = isRoot();

    static boolean isRoot() {
        try {
            return (Integer) Files.getAttribute(Path.of("/proc/self"), "unix:uid") == 0;
        } catch (IOException | UnsupportedOperationException error) {
            return false;
        }
    }

    static String shippedJar() {
        return ChildJvm.classPathFromEnvironment("SCAN_SHIPPED_JAR");
    }

    /** The jar of this test, which holds JarOnlyCheck. */
    static String checkClasses() {
        return ChildJvm.locationOf(ShippedJarLoaderTest.class);
    }

    static ChildJvm.Outcome runCheck(List<String> launcher, String classPath, String... options) throws Exception {
        List<String> jvmOptions = new ArrayList<>(List.of("-XX:-UsePerfData", "--enable-native-access=ALL-UNNAMED"));
        jvmOptions.addAll(Arrays.asList(options));
        return ChildJvm.run(TIMEOUT_SECONDS, launcher, jvmOptions, classPath, "JarOnlyCheck");
    }

    static ChildJvm.Outcome runCheck(String... options) throws Exception {
        return runCheck(List.of(), shippedJar() + File.pathSeparator + checkClasses(), options);
    }

    static void assertAnalysed(ChildJvm.Outcome outcome) {
        assertEquals(0, outcome.exitCode(), outcome::describe);
        assertTrue(ANALYSED.matcher(outcome.output()).find(), outcome::describe);
        assertFalse(outcome.output().contains("WARNING"), outcome::describe);
        assertFalse(outcome.output().contains(SUBSTITUTE_RAN), outcome::describe);
    }

    static void assertRefused(ChildJvm.Outcome outcome, String... phrases) throws IOException {
        assertNotEquals(0, outcome.exitCode(), outcome::describe);
        assertFalse(outcome.diedBySignal() || outcome.timedOut(), outcome::describe);
        assertTrue(outcome.output().contains("java.lang.UnsatisfiedLinkError"), outcome::describe);
        for (String phrase : phrases) assertTrue(outcome.output().contains(phrase), () -> phrase + "\n" + outcome.describe());
        assertFalse(outcome.output().contains(SUBSTITUTE_RAN), outcome::describe);
        ChildJvm.deleteTree(outcome.directory());
    }

    static void assertEmpty(Path folder) throws IOException {
        try (Stream<Path> left = Files.list(folder)) {
            assertEquals(List.of(), left.toList(), "the loader left files behind in " + folder);
        }
    }

    static void chmod(Path path, int mode) throws IOException {
        Files.setAttribute(path, "unix:mode", mode);
    }

    /** Relative folders are taken from the working directory, which is the child's own. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("relativeFolders")
    void extractsIntoRelativeFolders(String property, String relativeToWorkingDirectory, @TempDir Path temp)
            throws Exception {
        Path extract = Files.createDirectory(temp.resolve("extract"));
        String value = relativeToWorkingDirectory.replace("EXTRACT", "../" + temp.getFileName() + "/extract");
        assertAnalysed(runCheck("-D" + property + "=" + value));
        assertEmpty(extract);
    }

    static Stream<Arguments> relativeFolders() {
        return Stream.of(
                Arguments.of(EXTRACT_DIR, "."),
                Arguments.of(EXTRACT_DIR, "EXTRACT"),
                Arguments.of("java.io.tmpdir", "EXTRACT"));
    }

    @ParameterizedTest(name = "-D{0}=")
    @MethodSource("emptyProperties")
    void refusesEmptyPaths(String property) throws Exception {
        assertRefused(runCheck("-D" + property + "="), property + " is empty");
    }

    static Stream<String> emptyProperties() {
        return Stream.of(EXTRACT_DIR, "java.io.tmpdir", "com.velmora.olvo.nativeLibrary");
    }

    /**
     * A C library the bundled Linux library cannot run on (named by property, as a system with it
     * would be detected) is refused before anything is extracted, with the platform, what the
     * library needs and the platforms the jar carries; the floor itself and newer ones load.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "musl       | with musl (from -Dcom.velmora.olvo.libc) | is built for the GNU C library (glibc 2.17 or later) and this process runs on musl",
        "glibc 2.12 | with glibc 2.12 (from -Dcom.velmora.olvo.libc) | needs glibc 2.17 or later and this process has glibc 2.12",
        "glibc 2.17 | |",
        "glibc 2.40 | |",
    })
    void explainsACLibraryTheLibraryCannotRunOn(String libc, String platform, String need, @TempDir Path temp)
            throws Exception {
        assumeTrue(System.getProperty("os.name").equals("Linux"), "skipped: the C library is told on Linux only");
        Path extract = Files.createDirectory(temp.resolve("extract"));
        ChildJvm.Outcome outcome = runCheck("-Dcom.velmora.olvo.libc=" + libc, "-D" + EXTRACT_DIR + "=" + extract);
        if (need == null) {
            assertAnalysed(outcome);
        } else {
            String folder = bundledFolder();
            assertRefused(outcome, "no marvesta-opt-algo-java-lib for platform " + folder + " " + platform,
                    "native/" + folder + "/libmarvesta-opt-algo-java-lib.so " + need, "bundled platforms: " + folder,
                    "-Dcom.velmora.olvo.nativeLibrary=FILE");
        }
        assertEmpty(extract);
    }

    /** The one platform folder of the shipped jar (the build's own). */
    static String bundledFolder() throws IOException {
        try (JarFile jar = new JarFile(shippedJar())) {
            return jar.stream().map(entry -> entry.getName().split("/")).filter(parts -> parts.length == 3 && parts[0].equals("native"))
                    .map(parts -> parts[1]).findFirst().orElseThrow();
        }
    }

    /** How the extraction folder and the folder above it are set up, and what the loader must say. */
    record FolderCase(String name, int aboveMode, int mode, int owner, String refusal) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<FolderCase> folders() {
        return Stream.of(
                new FolderCase("owner only", 0755, 0700, -1, null),
                new FolderCase("sticky and writable by all, mine", 0755, 01777, -1, null),
                new FolderCase("writable by all", 0755, 0777, -1, "can be written by other users and has no sticky bit"),
                new FolderCase("writable by the group", 0755, 0770, -1, "can be written by other users and has no sticky bit"),
                new FolderCase("inside a folder writable by all", 0777, 0700, -1, "(above "),
                new FolderCase("sticky and writable by all, another user's", 0755, 01777, OTHER_USER,
                        "belongs to user " + OTHER_USER + ", neither you nor root"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("folders")
    void refusesFoldersOtherUsersCouldTamperWith(FolderCase folder, @TempDir Path temp) throws Exception {
        assumeTrue(folder.owner() < 0 || ROOT, "skipped: giving the folder to another user needs root");
        Path above = Files.createDirectory(temp.resolve("above"));
        Path extract = Files.createDirectory(above.resolve("extract"));
        chmod(above, folder.aboveMode());
        chmod(extract, folder.mode());
        if (folder.owner() >= 0) Files.setAttribute(extract, "unix:uid", folder.owner());
        ChildJvm.Outcome outcome = runCheck("-D" + EXTRACT_DIR + "=" + extract);
        if (folder.refusal() == null) {
            assertAnalysed(outcome);
            assertEmpty(extract);
        } else {
            assertRefused(outcome, folder.refusal(), "refusing to extract there", "-D" + EXTRACT_DIR);
            assertEmpty(extract);
        }
    }

    /**
     * A second user runs LibrarySwapper against an extraction folder that all may write: the loader
     * must refuse that folder, and in a sticky one (as /tmp is) the swapper cannot move anything.
     */
    @Test
    void aSecondUserCannotSwapInItsLibrary(@TempDir Path temp) throws Exception {
        assumeTrue(ROOT, "skipped: the attack needs root, to run the attacker as user " + OTHER_USER);
        chmod(temp, 0755);
        Path attacker = Files.createDirectory(temp.resolve("attacker"));
        Path swapperJar = Files.copy(Path.of(checkClasses()), attacker.resolve("swapper.jar"));
        Path payload = Files.copy(Path.of(ChildJvm.classPathFromEnvironment("SCAN_SUBSTITUTE_LIBRARY")),
                attacker.resolve("payload.so"));
        for (Path path : List.of(attacker, swapperJar, payload)) chmod(path, Files.isDirectory(path) ? 0755 : 0644);

        Path open = Files.createDirectory(temp.resolve("open"));
        chmod(open, 0777);
        try (Swapper swapper = new Swapper(open, swapperJar, payload)) {
            for (int victim = 0; victim < 3; victim++) {
                assertRefused(runCheck("-D" + EXTRACT_DIR + "=" + open), "has no sticky bit", "-D" + EXTRACT_DIR);
            }
            assertEquals(List.of("SWAPPER ready", "SWAPPER attempts=0 moves=0"), swapper.stop(),
                    "the loader must not even create a folder there");
        }

        // Victims until the swapper has seen one of their folders: each lives a few milliseconds only.
        Path sticky = Files.createDirectory(temp.resolve("sticky"));
        chmod(sticky, 01777);
        try (Swapper swapper = new Swapper(sticky, swapperJar, payload)) {
            for (int victim = 0; victim < 10 && swapper.attempts() == 0; victim++) {
                assertAnalysed(runCheck("-D" + EXTRACT_DIR + "=" + sticky));
            }
            List<String> lines = swapper.stop();
            assertTrue(lines.get(lines.size() - 1).matches("SWAPPER attempts=[1-9][0-9]* moves=0"), lines::toString);
        }
    }

    /** LibrarySwapper as user {@value #OTHER_USER}, watching one folder; its output lines as they come. */
    static final class Swapper implements AutoCloseable {
        final Process process;
        final List<String> lines = new CopyOnWriteArrayList<>();
        final Thread reader;
        final Path stop;

        Swapper(Path parent, Path swapperJar, Path payload) throws Exception {
            stop = swapperJar.resolveSibling("stop");
            Files.deleteIfExists(stop);
            String libraryFile = System.mapLibraryName("marvesta-opt-algo-java-lib");
            process = new ProcessBuilder("setpriv", "--reuid=" + OTHER_USER, "--regid=" + OTHER_USER, "--clear-groups",
                    ChildJvm.javaExecutable(), "-XX:-UsePerfData", "-cp", swapperJar.toString(),
                    LibrarySwapper.class.getName(), parent.toString(), payload.toString(), libraryFile,
                    Long.toString(bundledSize(libraryFile)), stop.toString())
                    .directory(swapperJar.getParent().toFile()).redirectErrorStream(true).start();
            reader = new Thread(() -> {
                try (BufferedReader output = new BufferedReader(
                        new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                    for (String line; (line = output.readLine()) != null; ) lines.add(line);
                } catch (IOException ended) {
                    lines.add("(output ended: " + ended + ")");
                }
            });
            reader.start();
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(TIMEOUT_SECONDS);
            while (lines.isEmpty() && process.isAlive() && System.nanoTime() < deadline) Thread.sleep(10);
            assertEquals(List.of("SWAPPER ready"), List.copyOf(lines), "the swapper did not start");
        }

        long attempts() {
            return lines.stream().filter(line -> line.startsWith("SWAPPER tries ")).count();
        }

        /** Stops the swapper and returns everything it printed. */
        List<String> stop() throws Exception {
            Files.createFile(stop);
            assertTrue(process.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS), "the swapper did not stop");
            reader.join();
            return List.copyOf(lines);
        }

        @Override
        public void close() {
            process.destroyForcibly();
        }
    }

    static long bundledSize(String libraryFile) throws IOException {
        try (JarFile jar = new JarFile(shippedJar())) {
            return jar.stream().filter(entry -> entry.getName().startsWith("native/") && entry.getName().endsWith("/" + libraryFile))
                    .findFirst().orElseThrow().getSize();
        }
    }

    /** A temporary folder mounted noexec, in a mount namespace of the child's own. */
    @Test
    void aNoexecTemporaryFolderNamesTheWayOut(@TempDir Path temp) throws Exception {
        assumeTrue(ROOT, "skipped: mounting a noexec folder needs root");
        assumeTrue(new ProcessBuilder("unshare", "--mount", "true").start().waitFor() == 0,
                "skipped: this machine allows no mount namespace");
        Path noexec = Files.createDirectory(temp.resolve("noexec"));
        Path elsewhere = Files.createDirectory(temp.resolve("elsewhere"));
        List<String> mounted = List.of("unshare", "--mount", "--propagation", "private", "sh", "-c",
                "mount -t tmpfs -o noexec,mode=1777 scan-noexec \"$0\" && exec \"$@\"", noexec.toString());
        String classPath = shippedJar() + File.pathSeparator + checkClasses();

        assertRefused(runCheck(mounted, classPath, "-Djava.io.tmpdir=" + noexec), "failed to map segment",
                "mounted noexec", "set -D" + EXTRACT_DIR);
        assertAnalysed(runCheck(mounted, classPath, "-Djava.io.tmpdir=" + noexec, "-D" + EXTRACT_DIR + "=" + elsewhere));
        assertEmpty(elsewhere);
    }

    @Test
    void loadsFromTheBootClassPath() throws Exception {
        assertAnalysed(runCheck(List.of(), checkClasses(), "-Xbootclasspath/a:" + shippedJar()));
    }
}
