package com.velmora.olvo.tools.scananalysis;

import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.example;
import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.Run;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PipedInputStream;
import java.io.PipedOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/** Batches larger than the window in flight, and results that come out while the input goes on. */
class StreamingTest {
    @TempDir
    Path dir;

    /** The rows of the four example scans, one after another, {@code rows} of them. */
    static String exampleRows(int rows) throws IOException {
        List<String> scans = new ArrayList<>();
        for (String name : ScanAnalysisCliTest.EXAMPLES) {
            scans.add(String.join(",", InputReaderTest.samplesText(example(name))));
        }
        StringBuilder text = new StringBuilder();
        for (int row = 0; row < rows; row++) text.append(scans.get(row % scans.size())).append('\n');
        return text.toString();
    }

    @Test
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void aBatchLargerThanTheWindowGivesTheSameOutputWithOneAndEightJobs() throws IOException {
        Path rows = dir.resolve("rows.csv");
        String text = exampleRows(1_000);
        Files.writeString(rows, text.repeat(4) + "1,2,x\n" + text);
        assertTrue(5_001 > InputReader.buffersAtMost(8) * InputReader.SCANS_PER_PART,
                "the rows must outgrow the reader's buffers");
        List<String> files = new ArrayList<>();
        for (int i = 0; i < 10 * Pipeline.tasksInFlight(8); i++) {
            files.add(i % 50 == 7 ? dir.resolve("missing-" + i + ".txt").toString()
                    : example(ScanAnalysisCliTest.EXAMPLES.get(i % 4)));
        }
        for (List<String> inputs : List.of(List.of("--rows", rows.toString()), files)) {
            List<Run> runs = new ArrayList<>();
            for (String jobs : List.of("1", "8")) {
                List<String> args = new ArrayList<>(List.of("analyze", "--csv", "-q", "-j", jobs));
                args.addAll(inputs);
                runs.add(run(args.toArray(String[]::new)));
            }
            assertEquals(2, runs.get(0).status(), runs.get(0).err());
            assertEquals(runs.get(0).out(), runs.get(1).out());
            assertEquals(runs.get(0).err(), runs.get(1).err());
        }
        Run all = run("analyze", "--csv", "-q", "--rows", rows.toString());
        assertEquals(1 + 5_000 * ScanGeometry.WINDOWS, all.outLines().size());
        assertEquals("scan-analysis: " + rows + ":4001: this row holds 3 numbers; expected 1200\n", all.err());
    }

    @Test
    @Timeout(value = 120, unit = TimeUnit.SECONDS)
    void theProgressBarMovesThroughOneLargeFile() throws IOException {
        Path rows = dir.resolve("rows.csv");
        Files.writeString(rows, exampleRows(10_000));
        Run run = ScanAnalysisCliTest.run(new byte[0], true, "analyze", "--csv", "--rows", "-j", "1", rows.toString());
        assertEquals(0, run.status(), run.err());
        // Frames are "\r[###---] N scans"; some must show the file part read.
        Matcher frame = Pattern.compile("\\[(#*)(-*)\\] \\d+ scans").matcher(run.err());
        boolean partly = false;
        while (frame.find()) {
            assertEquals(30, frame.group(1).length() + frame.group(2).length(), frame.group());
            partly |= !frame.group(1).isEmpty() && !frame.group(2).isEmpty();
        }
        assertTrue(partly, "no frame between empty and full: " + run.err());
    }

    /** Standard output that lets the test wait for a number of lines. */
    static final class WatchedOutput extends OutputStream {
        final ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        final Semaphore lines = new Semaphore(0);

        @Override
        public synchronized void write(int b) {
            bytes.write(b);
            if (b == '\n') lines.release();
        }
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void resultsAndFailuresComeOutWhileTheInputGoesOn() throws Exception {
        String[] scans = exampleRows(4).split("\n");
        PipedOutputStream feed = new PipedOutputStream();
        PipedInputStream stdin = new PipedInputStream(feed, 1 << 16);
        WatchedOutput out = new WatchedOutput();
        WatchedOutput err = new WatchedOutput();
        CompletableFuture<Integer> status = CompletableFuture.supplyAsync(() -> ScanAnalysis.run(
                new String[] {"analyze", "--csv", "-q", "--rows", "-j", "4", "-"},
                new Streams(stdin, new PrintStream(out, true, StandardCharsets.UTF_8),
                        new PrintStream(err, true, StandardCharsets.UTF_8), false)));
        feed.write((scans[0] + "\n" + scans[1] + "\n").getBytes(StandardCharsets.UTF_8));
        feed.flush();
        // The header and two scans' rows, while standard input is still open.
        assertTrue(out.lines.tryAcquire(1 + 2 * ScanGeometry.WINDOWS, 30, TimeUnit.SECONDS), out.bytes.toString());
        feed.write("1,2,x\n".getBytes(StandardCharsets.UTF_8));
        feed.flush();
        assertTrue(err.lines.tryAcquire(1, 30, TimeUnit.SECONDS), "the failure did not come out before the end");
        assertEquals("scan-analysis: <stdin>:3: this row holds 3 numbers; expected 1200\n", err.bytes.toString());
        feed.write((scans[2] + "\n").getBytes(StandardCharsets.UTF_8));
        feed.close();
        assertEquals(2, status.get(30, TimeUnit.SECONDS));
        assertEquals(1 + 3 * ScanGeometry.WINDOWS, out.bytes.toString().split("\n").length);
    }
}
