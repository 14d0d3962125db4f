package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/** The progress line as text, and when it is drawn, without a terminal: frames and a clock of the test's own. */
class ProgressTest {
    @TempDir
    Path dir;

    static final String LONG_NAME = "/data/" + "x".repeat(100) + "/scans.csv";

    static Stream<Arguments> frames() {
        return Stream.of(
            Arguments.of(new Progress.Frame(0, 2, 0, 0, "a.txt"), 79,
                "[------------------------------] 0/2 scans, 0%, 0.0 scans/s, a.txt"),
            Arguments.of(new Progress.Frame(80505, -1, 0.8, 5, "big.csv"), 79,
                "[########################------] 80505 scans, 80%, 16101 scans/s, big.csv"),
            Arguments.of(new Progress.Frame(3, -1, 0.9999, 40, null), 79,
                "[#############################-] 3 scans, 99%, 0.1 scans/s"),
            Arguments.of(new Progress.Frame(4, 4, 1, 2, "d.txt"), 79,
                "[##############################] 4/4 scans, 100%, 2.0 scans/s, d.txt"),
            // A pipe among the inputs: no share to show, the count and the rate.
            Arguments.of(new Progress.Frame(42, -1, -1, 2, "<stdin>"), 79, "42 scans, 21.0 scans/s, <stdin>"),
            Arguments.of(new Progress.Frame(7, -1, 0.5, 1, "red\u001b[31m\u2028.txt"), 79,
                "[###############---------------] 7 scans, 50%, 7.0 scans/s, red?[31m?.txt"),
            // A long name keeps its end, within the width; where too little room is left, no name.
            Arguments.of(new Progress.Frame(5, -1, 0.5, 2, LONG_NAME), 79,
                "[###############---------------] 5 scans, 50%, 2.5 scans/s, ..." + LONG_NAME.substring(
                    LONG_NAME.length() - 79 + "[###############---------------] 5 scans, 50%, 2.5 scans/s, ...".length())),
            Arguments.of(new Progress.Frame(5, -1, 0.5, 2, LONG_NAME), 60,
                "[###############---------------] 5 scans, 50%, 2.5 scans/s"));
    }

    @ParameterizedTest
    @MethodSource("frames")
    void aFrameShowsTheShareTheCountTheRateAndTheFile(Progress.Frame frame, int width, String line) {
        assertEquals(line, Progress.line(frame, width));
        if (frame.file() == LONG_NAME) assertTrue(line.length() <= width, line);
    }

    @ParameterizedTest
    @CsvSource({
        "50, 100, 0, 2, 0.5",
        "150, 100, 1, 2, 1",  // a file that grew while read
        "0, 0, 1, 2, 0.5",  // inputs that hold no bytes: counted as inputs
        "0, 0, 0, 0, 1",
    })
    void theShareIsOfTheBytesRead(long bytesRead, long totalBytes, int inputsRead, int inputs, double share) {
        assertEquals(share, Progress.share(bytesRead, totalBytes, inputsRead, inputs));
    }

    @ParameterizedTest
    @CsvSource({"'', 80", "120, 120", "abc, 80", "5, 80", "100000, 80"})
    void theWidthIsTheShellsWhereItMakesSense(String columns, int width) {
        assertEquals(width, Progress.columns(columns.isEmpty() ? null : columns));
    }

    record Drawn(Progress progress, AtomicLong clock, ByteArrayOutputStream err) {
        /** The frames drawn so far, without the spaces that wipe a longer one. */
        List<String> frames() {
            List<String> frames = new ArrayList<>();
            for (String frame : err.toString(StandardCharsets.UTF_8).split("\r")) {
                if (!frame.isBlank()) frames.add(frame.stripTrailing());
            }
            return frames;
        }
    }

    Drawn progress(boolean terminal, List<String> inputs) {
        AtomicLong clock = new AtomicLong(1_000_000_000L);
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        Progress progress = new Progress(new PrintStream(err, true, StandardCharsets.UTF_8), terminal, inputs, false,
                clock::get, 200);
        return new Drawn(progress, clock, err);
    }

    @Test
    void atMostTenFramesASecond() throws IOException {
        Drawn drawn = progress(true, List.of(Files.writeString(dir.resolve("a.txt"), "1").toString()));
        for (int tick = 0; tick < 34; tick++) {
            drawn.progress().scansDone(1);
            drawn.clock().addAndGet(30_000_000L);
        }
        // Scans at 0, 30, ..., 990 ms: drawn at 0, 120, ..., 960.
        assertEquals(9, drawn.frames().size(), drawn.frames().toString());
        Matcher count = Pattern.compile(" (\\d+) scans").matcher(String.join("\n", drawn.frames()));
        List<String> counts = new ArrayList<>();
        while (count.find()) counts.add(count.group(1));
        assertEquals(List.of("1", "5", "9", "13", "17", "21", "25", "29", "33"), counts);
    }

    @Test
    void theShareFollowsTheBytesOfEachFileAndTheFileBeingRead() throws IOException {
        String a = Files.write(dir.resolve("a.txt"), new byte[100]).toString();
        String b = Files.write(dir.resolve("b.txt"), new byte[300]).toString();
        String missing = dir.resolve("missing.txt").toString();
        Drawn drawn = progress(true, List.of(a, missing, b));
        Progress progress = drawn.progress();
        List<String> expected = new ArrayList<>();
        Runnable frame = () -> {
            progress.draw();
            drawn.clock().addAndGet(Progress.REDRAW_NANOS);
        };
        progress.inputStarted(a);
        progress.reading(() -> 50);
        frame.run();
        expected.add("12%, 0.0 scans/s, " + a);
        progress.reading(() -> 60);
        progress.inputRead();  // ended early, by a failure: counted whole
        progress.inputStarted(missing);
        frame.run();
        expected.add("25%, 0.0 scans/s, " + missing);
        progress.inputRead();
        progress.inputStarted(b);
        progress.reading(() -> 150);
        frame.run();
        expected.add("62%, 0.0 scans/s, " + b);
        progress.reading(() -> 300);
        frame.run();
        expected.add("100%, 0.0 scans/s, " + b);
        List<String> shown = new ArrayList<>();
        for (String line : drawn.frames()) shown.add(line.substring(line.indexOf("scans, ") + "scans, ".length()));
        assertEquals(expected, shown);
    }

    @Test
    void withAPipeAmongTheInputsTheCountAndTheRateAreShown() throws IOException {
        Drawn drawn = progress(true, List.of(Files.writeString(dir.resolve("a.txt"), "1").toString(), "-"));
        drawn.clock().addAndGet(2_000_000_000L);
        drawn.progress().inputStarted("<stdin>");
        drawn.progress().scansDone(10);
        assertEquals(List.of("10 scans, 5.0 scans/s, <stdin>"), drawn.frames());
    }

    @Test
    void nothingIsDrawnWhenStandardErrorIsNoTerminal() {
        Drawn drawn = progress(false, List.of("-"));
        drawn.progress().inputStarted("<stdin>");
        drawn.progress().scansDone(10);
        drawn.progress().draw();
        drawn.progress().clear();
        assertEquals("", drawn.err().toString(StandardCharsets.UTF_8));
    }
}
