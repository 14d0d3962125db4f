package com.velmora.olvo.tools.scananalysis;

import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.example;
import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.Run;
import java.io.BufferedReader;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.PrintStream;
import java.io.UncheckedIOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** Faults found by trying the tool as an attacker and a careless user would, each kept fixed here. */
class HardeningTest {
    @TempDir
    Path dir;

    /** An output that takes {@code room} bytes and then fails like a full disk. */
    static PrintStream fullAfter(int room) {
        return new PrintStream(new OutputStream() {
            private int written;

            @Override
            public void write(int b) throws IOException {
                if (++written > room) throw new IOException("No space left on device");
            }
        }, true, StandardCharsets.UTF_8);
    }

    static Stream<Arguments> outputs() {
        String rows = example("scans.csv");
        return Stream.of(
            Arguments.of(List.of("analyze", "--csv", "--rows", rows, rows, rows)),
            Arguments.of(List.of("analyze", "--json", "--rows", rows, rows)),
            Arguments.of(List.of("analyze", "--rows", rows)),
            Arguments.of(List.of("advise", "--variant", "f", "--gain", "5", "--threshold", "1500", "--target", "3000",
                "--rows", rows)));
    }

    @ParameterizedTest
    @MethodSource("outputs")
    void anOutputThatCannotBeWrittenIsAFailureWithAMessage(List<String> args) {
        for (int room : new int[] {0, 100}) {
            ByteArrayOutputStream err = new ByteArrayOutputStream();
            int status = ScanAnalysis.run(args.toArray(String[]::new), new Streams(new ByteArrayInputStream(new byte[0]),
                    fullAfter(room), new PrintStream(err, true, StandardCharsets.UTF_8), false));
            String message = err.toString(StandardCharsets.UTF_8);
            assertEquals(1, status, message);
            assertTrue(message.contains("scan-analysis: cannot write the results: standard output cannot be written"),
                    message);
        }
    }

    @ParameterizedTest
    @ValueSource(strings = {"1073741824", "536870912", "2147483647", "100000", "1025", "-1"})
    void jobsBeyondTheBoundAreRefusedAtOnce(String jobs) {
        // A pool of that size once sized its window by 4 * jobs, which overflowed: the run never ended.
        Run run = assertTimeoutPreemptively(Duration.ofSeconds(30),
                () -> run("analyze", "--jobs", jobs, example("clear-peaks.txt")));
        assertEquals(2, run.status(), run.err());
        assertTrue(run.err().contains("--jobs must be between 1 and 1024, not " + jobs), run.err());
        assertEquals("", run.out());
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void theLargestPoolWorks() {
        List<String> args = new ArrayList<>(List.of("analyze", "--csv", "-q", "--jobs", "1024"));
        for (int i = 0; i < 40; i++) args.add(example("clear-peaks.txt"));
        Run run = run(args.toArray(String[]::new));
        assertEquals(0, run.status(), run.err());
        assertEquals(1 + 40 * ScanGeometry.WINDOWS, run.outLines().size());
    }

    @Test
    void longTokensAreRefusedInLinearTimeWhileTheOtherScansGoOn() throws IOException {
        // A regular expression that backtracks took a minute over the first file and 25 s over the second.
        Path digits = dir.resolve("digits.txt");
        Files.writeString(digits, "7".repeat(100_000) + ";");
        Path noSeparators = dir.resolve("no-separators.txt");
        Files.writeString(noSeparators, "1234567890".repeat(4_800) + ";\n");
        Run run = assertTimeoutPreemptively(Duration.ofSeconds(30), () -> run("analyze", "--csv", "-q",
                digits.toString(), example("clear-peaks.txt"), noSeparators.toString()));
        assertEquals(2, run.status(), run.err());
        assertEquals(1 + ScanGeometry.WINDOWS, run.outLines().size());
        assertTrue(run.err().contains(digits + ":1: '" + "7".repeat(40) + "...' is not a number"), run.err());
        assertTrue(run.err().contains(noSeparators + ":1: '1234567890123456789012345678901234567890...' is not a number"),
                run.err());
    }

    @Test
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void anEndlessInputIsBadInputAndTheOthersAreStillAnalysed() throws IOException, InterruptedException {
        // In a small heap, so that holding the endless line would fail at once.
        Path endless = dir.resolve("endless.txt");
        Files.write(endless, new byte[5 << 20]);
        String ok = example("clear-peaks.txt");
        for (List<String> inputs : List.of(List.of("/dev/zero", ok), List.of(endless.toString(), ok))) {
            List<String> args = new ArrayList<>(List.of("analyze", "-q", "--csv"));
            args.addAll(inputs);
            Run run = ChildTool.run(dir, null, List.of("-Xmx64m"), args);
            assertEquals(2, run.status(), run.err());
            assertEquals(1 + ScanGeometry.WINDOWS, run.outLines().size(), run.out());
            assertEquals("scan-analysis: " + inputs.get(0) + ":1: " + "the line is longer than 1048576 bytes (1 MB), far more than any scan needs" + "\n", run.err());
        }
    }

    static Stream<Arguments> streamed() {
        return Stream.of(
            Arguments.of(example("clear-peaks.txt"), "in.txt", List.of()),
            Arguments.of(example("scans.csv"), "in.csv", List.of("--rows")),
            Arguments.of(NpyInputTest.fixture("scans.npy"), "in.npy", List.of()));
    }

    /** A FIFO has no size and no position: it is read as a stream, as standard input is. */
    @ParameterizedTest
    @MethodSource("streamed")
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void aFifoIsReadAsAStream(String file, String name, List<String> options) throws Exception {
        List<String> args = new ArrayList<>(List.of("analyze", "--csv", "-q"));
        args.addAll(options);
        Run run = runOnFifo(file, name, args);
        assertEquals(0, run.status(), run.err());
        args.add(file);
        assertEquals(run(args.toArray(String[]::new)).out().replace(file, dir.resolve(name).toString()), run.out());
    }

    /** A .npy stream cut short gives the rows it holds, then the reason a file of its bytes is refused with. */
    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void aNpyFifoCutShortGivesItsWholeRowsThenTheReasonOfItsFile() throws Exception {
        String file = NpyInputTest.fixture("cut-short.npy");
        String fifo = dir.resolve("in.npy").toString();
        Run run = runOnFifo(file, "in.npy", List.of("analyze", "--csv", "-q"));
        assertEquals(2, run.status(), run.err());
        assertEquals(run("analyze", "--csv", "-q", file).err().replace(file, fifo), run.err());
        List<String> lines = run.outLines();
        assertEquals(1 + 3 * ScanGeometry.WINDOWS, lines.size());
        assertTrue(lines.get(lines.size() - 1).startsWith(fifo + ":3,"), lines.get(lines.size() - 1));
    }

    /** The tool run with {@code args} on a FIFO {@code name} in the test's folder, which {@code file} is written to. */
    private Run runOnFifo(String file, String name, List<String> args) throws Exception {
        Path fifo = dir.resolve(name);
        assertEquals(0, new ProcessBuilder("mkfifo", fifo.toString()).inheritIO().start().waitFor());
        Thread writer = new Thread(() -> {
            try (OutputStream in = Files.newOutputStream(fifo, StandardOpenOption.WRITE)) {
                Files.copy(Path.of(file), in);
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
        });
        writer.setDaemon(true);  // blocked for good if the tool never opens the FIFO
        List<String> withFifo = new ArrayList<>(args);
        withFifo.add(fifo.toString());
        writer.start();
        Run run = run(withFifo.toArray(String[]::new));
        writer.join();
        return run;
    }

    /** Under LANG=C the JVM cannot turn a name such as größe.txt into a path: that name fails alone. */
    @Test
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void aNameTheLocaleCannotEncodeFailsAloneAndTheOthersArePrinted() throws IOException, InterruptedException {
        assertEquals("UTF-8", System.getProperty("sun.jnu.encoding"), "the test needs a UTF-8 locale to pass the name on");
        String ok = example("clear-peaks.txt");
        Run run = ChildTool.run(dir, null, List.of(), Map.of("LANG", "C", "LC_ALL", "C"),
                List.of("analyze", "--csv", "-q", ok, "größe.txt", ok));
        assertEquals(2, run.status(), run.err());
        assertEquals(1 + 2 * ScanGeometry.WINDOWS, run.outLines().size(), run.out());
        assertTrue(run.err().matches("scan-analysis: gr.*e\\.txt: the name cannot be encoded in the locale's character"
                + " set \\(ANSI_X3.4-1968\\); use a UTF-8 locale, such as LANG=C.UTF-8\n"), run.err());
    }

    /**
     * Many files in a small heap, with direct memory bounded and no System.gc() to free it: the files
     * share one read buffer, so neither grows with their number.
     */
    @Test
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void manyFilesNeedNoMoreMemoryThanOne() throws IOException, InterruptedException {
        List<String> args = new ArrayList<>(List.of("analyze", "--csv", "-q"));
        for (int file = 0; file < 400; file++) {
            Path copy = dir.resolve("scan-" + file + ".txt");
            Files.copy(Path.of(example("clear-peaks.txt")), copy);
            args.add(copy.getFileName().toString());
        }
        Run run = ChildTool.run(dir, null, List.of("-Xmx64m", "-XX:MaxDirectMemorySize=1m", "-XX:+DisableExplicitGC"),
                args);
        assertEquals(0, run.status(), run.err());
        assertEquals(1 + 400 * ScanGeometry.WINDOWS, run.outLines().size(), run.err());
        assertEquals("", run.err());
    }

    /**
     * Standard error on a terminal (a pty made by script), standard output to a file and standard
     * input from /dev/null, as in a batch: the bar is drawn on the terminal, the file gets the rows.
     */
    @Test
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void theProgressBarIsDrawnWhenStandardErrorAloneIsATerminal() throws IOException, InterruptedException {
        List<String> args = List.of("analyze", "--csv", "--rows", example("scans.csv"));
        StringBuilder shell = new StringBuilder();
        for (String word : ChildTool.command(List.of(), args)) shell.append('\'').append(word.replace("'", "'\\''")).append("' ");
        shell.append("> out.csv < /dev/null");
        Process script = new ProcessBuilder("script", "-qec", shell.toString(), "/dev/null").directory(dir.toFile())
                .redirectInput(ProcessBuilder.Redirect.from(new java.io.File("/dev/null")))
                .redirectErrorStream(true).start();
        String terminal = new String(script.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, script.waitFor(), terminal);
        assertTrue(terminal.matches("(?s)\\r\\[[#-]{30}\\] \\d+ scans.*scan-analysis: 4 scans, 4 analysed, 0 failed, .*"),
                terminal);
        assertEquals(run(args.toArray(String[]::new)).out(), Files.readString(dir.resolve("out.csv")));
    }

    @Test
    void aLeadingByteOrderMarkIsSkipped() throws IOException {
        String file = example("clear-peaks.txt");
        Path marked = dir.resolve("clear-peaks.txt");
        byte[] content = Files.readAllBytes(Path.of(file));
        byte[] withMark = new byte[content.length + 3];
        withMark[0] = (byte) 0xEF;
        withMark[1] = (byte) 0xBB;
        withMark[2] = (byte) 0xBF;
        System.arraycopy(content, 0, withMark, 3, content.length);
        Files.write(marked, withMark);
        Run run = run("analyze", "--csv", "-q", marked.toString());
        assertEquals(0, run.status(), run.err());
        assertEquals(run("analyze", "--csv", "-q", file).out().replace(file, marked.toString()), run.out());
        Run stdin = run(withMark, false, "analyze", "--csv", "-q", "-");
        assertEquals(0, stdin.status(), stdin.err());
        assertEquals(run("analyze", "--csv", "-q", file).out().replace(file, "<stdin>"), stdin.out());
    }

    @Test
    void controlCharactersInFileNamesAreShownAsQuestionMarks() throws IOException {
        Path escape = dir.resolve("red\u001b[31m.txt");
        Path newLine = dir.resolve("two\nlines.txt");
        Files.copy(Path.of(example("clear-peaks.txt")), escape);
        Files.copy(Path.of(example("flat-scan.txt")), newLine);
        String missing = dir.resolve("bell\u0007.txt").toString();
        Run run = run("analyze", escape.toString(), missing, newLine.toString());
        assertEquals(2, run.status(), run.err());
        for (String text : new String[] {run.out(), run.err()}) {
            assertFalse(text.chars().anyMatch(c -> c == 0x1b || c == 0x07), text);
        }
        assertEquals(1 + 2 * ScanGeometry.WINDOWS, run.outLines().size(), run.out());
        assertTrue(run.out().contains(dir.resolve("red?[31m.txt") + " "), run.out());
        assertTrue(run.out().contains(dir.resolve("two?lines.txt") + " "), run.out());
        assertTrue(run.err().startsWith("scan-analysis: " + dir.resolve("bell?.txt") + ": no such file\n"), run.err());
    }

    /** These were printed raw (U+0085 in usage errors only): a terminal breaks the line, or shows the rest reordered. */
    @ParameterizedTest(name = "U+{0}")
    @ValueSource(strings = {"2028", "2029", "0085", "202E", "2066"})
    void lineSeparatorsAndBidirectionalControlsInNamesAreShownAsQuestionMarks(String code) throws IOException {
        String unsafe = Character.toString(Integer.parseInt(code, 16));
        Path scan = Files.copy(Path.of(example("clear-peaks.txt")), dir.resolve("a" + unsafe + "b.txt"));
        String missing = dir.resolve("m" + unsafe + ".txt").toString();
        Run run = run("analyze", scan.toString(), missing);
        Run usage = run("analyze", "--plot", dir.resolve("out" + unsafe + ".txt").toString(), scan.toString());
        for (Run each : List.of(run, usage)) {
            assertEquals(2, each.status(), each.err());
            assertFalse((each.out() + each.err()).contains(unsafe), each.out() + each.err());
        }
        assertEquals(1 + ScanGeometry.WINDOWS, run.outLines().size(), run.out());
        assertTrue(run.out().contains(dir.resolve("a?b.txt") + " "), run.out());
        assertTrue(run.err().startsWith("scan-analysis: " + dir.resolve("m?.txt") + ": no such file\n"), run.err());
        assertTrue(usage.err().startsWith("scan-analysis: --plot " + dir.resolve("out?.txt") + ": the file name must end"),
                usage.err());
    }

    @ParameterizedTest
    @MethodSource("badAdvice")
    void gainCodesThresholdsAndTargetsOutOfRangeAreRefused(String option, String value, String message) {
        List<String> args = new ArrayList<>(List.of("advise", "--variant", "f", "--gain", "5", "--threshold", "1500",
                "--target", "3000", example("weak-scan.txt")));
        args.set(args.indexOf(option) + 1, value);
        Run run = run(args.toArray(String[]::new));
        assertEquals(2, run.status(), run.err());
        assertTrue(run.err().contains(message), run.err());
        assertEquals("", run.out());
    }

    static Stream<Arguments> badAdvice() {
        return Stream.of(
            Arguments.of("--gain", "-5", "--gain must be a gain code from 1 to 255, not -5"),
            Arguments.of("--gain", "0", "--gain must be a gain code from 1 to 255, not 0"),
            Arguments.of("--gain", "256", "--gain must be a gain code from 1 to 255, not 256"),
            Arguments.of("--threshold", "0", "--threshold must be above 0, not 0"),
            Arguments.of("--threshold", "-1500", "--threshold must be above 0, not -1500"),
            Arguments.of("--target", "0", "--target must be above 0, not 0"),
            Arguments.of("--target", "-3", "--target must be above 0, not -3"));
    }

    @Test
    void theEdgesOfTheGainRangeAreTaken() {
        for (String gain : new String[] {"1", "255"}) {
            Run run = run("advise", "--csv", "-q", "--variant", "t", "--gain", gain, "--threshold", "1", "--target", "1",
                    example("weak-scan.txt"));
            assertEquals(0, run.status(), run.err());
        }
    }

    static Stream<Arguments> longFirstLines() {
        return Stream.of(
            Arguments.of("endless.csv", new byte[5 << 20], 0),
            Arguments.of("digits.csv", "7".repeat(50 << 20).getBytes(StandardCharsets.US_ASCII), 1));
    }

    /**
     * A file of rows whose first line is 5 MB of zero bytes or 50 MB of digits: that line is refused
     * at its first megabyte and never held (the heap is smaller), the rows after it and the next
     * file are still analysed. (/dev/zero as a file of rows is one line that never ends: it is read
     * until the tool is stopped, below.)
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("longFirstLines")
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void aLineOverAMegabyteInAFileOfRowsIsRefusedAndTheRowsAfterItAreRead(String name, byte[] firstLine, int rowsAfter)
            throws IOException, InterruptedException {
        Path file = dir.resolve(name);
        Files.write(file, firstLine);
        if (rowsAfter > 0) Files.writeString(file, "\n" + StreamingTest.exampleRows(rowsAfter), StandardOpenOption.APPEND);
        String input = file.toString();
        Run run = ChildTool.run(dir, null, List.of("-Xmx64m"),
                List.of("analyze", "-q", "--csv", "--rows", input, example("scans.csv")));
        assertEquals(2, run.status(), run.err());
        assertEquals(1 + (rowsAfter + 4) * ScanGeometry.WINDOWS, run.outLines().size(), run.out());
        assertEquals("scan-analysis: " + input + ":1: the line is longer than 1048576 bytes (1 MB), far more than any"
                + " scan needs\n", run.err());
        if (rowsAfter > 0) assertTrue(run.outLines().get(1).startsWith(input + ":2,"), run.out());
    }

    static Stream<Arguments> endlessRows() {
        return Stream.of(Arguments.of("fifo", "interrupt"), Arguments.of("fifo", "closed output"),
            Arguments.of("/dev/zero", "interrupt"));
    }

    /**
     * Files of rows that never end, the tool writing its results to a pipe: a FIFO of rows that
     * stays open, and /dev/zero (one endless line). An interrupt (SIGINT, Ctrl-C) ends the tool
     * with the JVM's status 130; the pipe's reader going away (SIGPIPE to a C program, a failed
     * write in the JVM) with status 1 and the message that the results cannot be written.
     */
    @ParameterizedTest
    @MethodSource("endlessRows")
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void aFileOfRowsThatNeverEndsIsStoppedByAnInterruptOrAClosedOutput(String input, String how) throws Exception {
        Path fifo = dir.resolve("endless.csv");
        String path = input.equals("fifo") ? fifo.toString() : input;
        if (input.equals("fifo")) {
            assertEquals(0, new ProcessBuilder("mkfifo", path).inheritIO().start().waitFor());
            byte[] rows = StreamingTest.exampleRows(4).getBytes(StandardCharsets.US_ASCII);
            Thread writer = new Thread(() -> {
                try (OutputStream in = Files.newOutputStream(fifo, StandardOpenOption.WRITE)) {
                    while (true) in.write(rows);
                } catch (IOException e) {
                    // The tool has ended and closed the FIFO.
                }
            });
            writer.setDaemon(true);  // blocked for good if the tool never opens the FIFO
            writer.start();
        }
        Path err = dir.resolve("err.txt");
        Process tool = new ProcessBuilder(ChildTool.command(List.of("-Xmx64m"),
                List.of("analyze", "--csv", "-q", "--rows", path)))
                .directory(dir.toFile()).redirectError(err.toFile())
                .redirectInput(ProcessBuilder.Redirect.from(new java.io.File("/dev/null"))).start();
        try {
            BufferedReader out = new BufferedReader(new InputStreamReader(tool.getInputStream(), StandardCharsets.UTF_8));
            if (input.equals("fifo")) {
                // Once a row's results are out, the tool is inside the endless input.
                for (String line = out.readLine(); line != null && !line.startsWith(path + ":"); line = out.readLine()) {}
            } else {
                // No results ever come: the tool is inside once it holds the device open.
                while (!holdsOpen(tool, path)) Thread.onSpinWait();
            }
            if (how.equals("interrupt")) {
                assertEquals(0, new ProcessBuilder("kill", "-INT", Long.toString(tool.pid())).inheritIO().start().waitFor());
                out.transferTo(Writer.nullWriter());
                assertEquals(130, tool.waitFor(), Files.readString(err));
            } else {
                out.close();
                assertEquals(1, tool.waitFor(), Files.readString(err));
                assertTrue(Files.readString(err).contains(
                        "scan-analysis: cannot write the results: standard output cannot be written"), Files.readString(err));
            }
        } finally {
            tool.destroyForcibly();
        }
    }

    private static boolean holdsOpen(Process process, String file) throws IOException {
        try (Stream<Path> fds = Files.list(Path.of("/proc", Long.toString(process.pid()), "fd"))) {
            return fds.anyMatch(fd -> {
                try {
                    return Files.readSymbolicLink(fd).toString().equals(file);
                } catch (IOException e) {
                    return false;  // closed meanwhile
                }
            });
        }
    }
}
