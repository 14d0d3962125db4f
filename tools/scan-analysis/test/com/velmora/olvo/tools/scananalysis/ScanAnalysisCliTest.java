package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The tool run in-process, as its launcher runs it, against the built library. */
class ScanAnalysisCliTest {
    static final List<String> EXAMPLES = List.of("clear-peaks.txt", "off-centre-peaks.txt", "weak-scan.txt",
            "flat-scan.txt");
    static final int[] CENTRES = {40, 80, 120, 160, 200};

    @TempDir
    Path dir;

    record Run(int status, String out, String err) {
        List<String> outLines() {
            return out.isEmpty() ? List.of() : List.of(out.split("\n"));
        }
    }

    static Run run(byte[] stdin, boolean terminal, String... args) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        int status = ScanAnalysis.run(args, new Streams(new ByteArrayInputStream(stdin),
                new PrintStream(out, true, StandardCharsets.UTF_8), new PrintStream(err, true, StandardCharsets.UTF_8),
                terminal));
        String eol = System.lineSeparator();
        return new Run(status, out.toString(StandardCharsets.UTF_8).replace(eol, "\n"),
                err.toString(StandardCharsets.UTF_8).replace(eol, "\n"));
    }

    static Run run(String... args) {
        return run(new byte[0], false, args);
    }

    static String example(String name) {
        String folder = System.getenv("SCAN_ANALYSIS_EXAMPLES");
        assertTrue(folder != null && Files.isDirectory(Path.of(folder)),
                "SCAN_ANALYSIS_EXAMPLES must name the examples folder (the CTest test sets it)");
        return Path.of(folder, name).toString();
    }

    /** The numbers of a scan file, read here without the tool's reader. */
    static float[] samplesOf(String file) throws IOException {
        List<String> tokens = InputReaderTest.samplesText(file);
        float[] samples = new float[tokens.size()];
        for (int i = 0; i < samples.length; i++) samples[i] = Float.parseFloat(tokens.get(i));
        return samples;
    }

    /** CSV output without its header; labels here never need quoting. */
    static List<List<String>> csvRows(Run run) {
        List<String> lines = run.outLines();
        assertEquals("scan,centre,found,peakPos,peakStartPos,peakEndPos,area", lines.get(0));
        return lines.stream().skip(1).map(line -> List.of(line.split(",", -1))).toList();
    }

    static List<List<String>> relabelled(List<List<String>> rows, String label) {
        List<List<String>> relabelled = new ArrayList<>();
        for (List<String> row : rows) {
            List<String> copy = new ArrayList<>(row);
            copy.set(0, label);
            relabelled.add(copy);
        }
        return relabelled;
    }

    static List<List<String>> expectedRows(String label, AlgoProcessResult r) {
        PeakInfo[] peaks = {r.pin040, r.pin080, r.pin120, r.pin160, r.pin200};
        List<List<String>> rows = new ArrayList<>();
        for (int w = 0; w < peaks.length; w++) {
            PeakInfo p = peaks[w];
            rows.add(List.of(label, Integer.toString(CENTRES[w]), Boolean.toString(p.findPeak),
                    Integer.toString(p.peakPos), Integer.toString(p.peakStartPos), Integer.toString(p.peakEndPos),
                    Columns.text(p.area)));
        }
        return rows;
    }

    @ParameterizedTest
    @MethodSource("examples")
    void analysePrintsEachWindowAsTheLibraryReturnsIt(String name) throws IOException {
        String file = example(name);
        Run run = run("analyze", "--csv", "--quiet", file);
        assertEquals(0, run.status(), run.err());
        assertEquals("", run.err());
        assertEquals(expectedRows(file, ScanResultAnalysisAlgo.algoProcess(samplesOf(file))), csvRows(run));
    }

    static Stream<String> examples() {
        return EXAMPLES.stream();
    }

    @Test
    void theExamplesShowWhatTheirNamesSay() {
        List<List<String>> clear = csvRows(run("analyze", "--csv", "-q", example("clear-peaks.txt")));
        for (List<String> row : clear) {
            int centre = Integer.parseInt(row.get(1));
            int pos = Integer.parseInt(row.get(3));
            assertEquals("true", row.get(2), "clear-peaks window " + centre);
            assertTrue(Math.abs(pos - centre) <= 15, "peak of window " + centre + " at " + pos);
            assertTrue(Integer.parseInt(row.get(4)) < pos && pos < Integer.parseInt(row.get(5)), row.toString());
            assertTrue(Float.parseFloat(row.get(6)) > 1000, row.toString());
        }
        for (String name : List.of("off-centre-peaks.txt", "flat-scan.txt")) {
            for (List<String> row : csvRows(run("analyze", "--csv", "-q", example(name)))) {
                assertEquals("false", row.get(2), name + " window " + row.get(1));
            }
        }
    }

    @Test
    void tableJsonAndCsvCarryTheSameValues() {
        String file = example("clear-peaks.txt");
        List<List<String>> csv = csvRows(run("analyze", "--csv", "-q", file));

        List<String> table = run("analyze", "-q", file).outLines();
        assertEquals(List.of("scan", "centre", "found", "peakPos", "peakStartPos", "peakEndPos", "area"),
                List.of(table.get(0).trim().split("\\s+")));
        assertEquals(csv, table.stream().skip(1).map(line -> List.of(line.trim().split("\\s+"))).toList());

        List<List<String>> json = new ArrayList<>();
        for (JsonElement element : JsonParser.parseString(run("analyze", "--json", "-q", file).out()).getAsJsonArray()) {
            JsonObject row = element.getAsJsonObject();
            assertTrue(row.get("found").getAsJsonPrimitive().isBoolean());
            json.add(Stream.of("scan", "centre", "found", "peakPos", "peakStartPos", "peakEndPos")
                    .map(key -> row.get(key).getAsString()).collect(ArrayList::new, ArrayList::add, ArrayList::addAll));
            json.get(json.size() - 1).add(row.get("area").getAsBigDecimal().toPlainString());
        }
        assertEquals(csv, json);
    }

    @ParameterizedTest(name = "{0} --variant {1} --gain {2} --threshold {3} --target {4}")
    @CsvSource({
        "weak-scan.txt,   f, 40,  1500, 3000",
        "weak-scan.txt,   T, 40,  1500, 3000",
        "clear-peaks.txt, f, 100, 1500, 3000",
        "clear-peaks.txt, t, 100, 9500, 3000",
        "flat-scan.txt,   F, 200, 3000, 500",
    })
    void advisePrintsTheChosenVariantsAdvice(String name, String variant, int gain, int threshold, int target)
            throws IOException {
        String file = example(name);
        Run run = run("advise", "--csv", "-q", "--variant", variant, "--gain", Integer.toString(gain),
                "--threshold", Integer.toString(threshold), "--target", Integer.toString(target), file);
        assertEquals(0, run.status(), run.err());
        float[] samples = samplesOf(file);
        OptAlgoPreProcessResult expected = variant.equalsIgnoreCase("f")
                ? ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(samples, gain, threshold, target)
                : ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(samples, gain, threshold, target);
        assertEquals(List.of("scan,code,scanAgain,suggestScanGain",
                file + "," + expected.code + "," + expected.scanAgain + "," + expected.suggestScanGain), run.outLines());
    }

    @Test
    void aWeakScanIsToBeTakenAgainWithMoreGain() {
        String weak = example("weak-scan.txt");
        String clear = example("clear-peaks.txt");
        for (String variant : List.of("f", "t")) {
            List<String> lines = run("advise", "--csv", "-q", "--variant", variant, "--gain", "40", "--threshold",
                    "1500", "--target", "3000", weak, clear).outLines();
            String[] weakAdvice = lines.get(1).split(",");
            assertEquals("true", weakAdvice[2], variant);
            assertTrue(Integer.parseInt(weakAdvice[3]) > 40, lines.get(1));
            assertEquals(clear + ",0,false,40", lines.get(2));
        }
    }

    static Stream<Arguments> badInputs() {
        String numbers1199 = InputReaderTest.numbers(1199, " ");
        return Stream.of(
            Arguments.of("short.txt", "# too short\n" + numbers1199 + "\n",
                "short.txt:2: the numbers end after 1199; expected 1200"),
            Arguments.of("word.txt", numbers1199 + "\nten\n", "word.txt:2: 'ten' is not a number; expected 1200"),
            Arguments.of("missing.txt", null, "missing.txt: no such file"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badInputs")
    void aBadFileIsNamedWithItsLineAndGivesStatusTwo(String name, String content, String message) throws IOException {
        Path file = dir.resolve(name);
        if (content != null) Files.writeString(file, content);
        for (String[] args : List.of(new String[] {"analyze", file.toString()},
                new String[] {"advise", "--variant", "f", "--gain", "9", "--threshold", "9", "--target", "9",
                        file.toString()})) {
            Run run = run(args);
            assertEquals(2, run.status(), run.err());
            assertEquals("", run.out());
            assertTrue(run.err().startsWith("scan-analysis: " + dir.resolve(message)), run.err());
            assertTrue(run.err().contains("scan-analysis: 1 scan, 0 analysed, 1 failed, "), run.err());
        }
    }

    @Test
    void aBatchKeepsInputOrderWhateverTheJobsAndListsFailuresInOrder() throws IOException {
        Path bad = dir.resolve("bad.txt");
        Files.writeString(bad, "1 2 x\n");
        List<String> inputs = new ArrayList<>();
        for (int round = 0; round < 6; round++) {
            for (String name : EXAMPLES) inputs.add(example(name));
            if (round == 2) inputs.add(bad.toString());
        }
        inputs.add(1, dir.resolve("missing.txt").toString());

        List<String> expectedRows = new ArrayList<>();
        for (String input : inputs) {
            if (input.endsWith("bad.txt") || input.endsWith("missing.txt")) continue;
            expectedRows.addAll(run("analyze", "--csv", "-q", input).outLines().subList(1, 6));
        }

        Run serial = null;
        for (String jobs : List.of("1", "3", "16")) {
            List<String> args = new ArrayList<>(List.of("analyze", "--csv", "--jobs", jobs));
            args.addAll(inputs);
            Run run = run(args.toArray(String[]::new));
            assertEquals(2, run.status(), run.err());
            assertEquals(expectedRows, run.outLines().subList(1, run.outLines().size()), "--jobs " + jobs);
            List<String> err = List.of(run.err().split("\n"));
            assertEquals(List.of("scan-analysis: " + dir.resolve("missing.txt") + ": no such file",
                    "scan-analysis: " + bad + ":1: 'x' is not a number; expected 1200 numbers separated by white"
                            + " space, commas or new lines"), err.subList(0, 2));
            assertEquals(3, err.size(), run.err());
            assertTrue(err.get(2).startsWith("scan-analysis: 26 scans, 24 analysed, 2 failed, "), err.get(2));
            assertTrue(err.get(2).endsWith(" scans/s)"), err.get(2));
            if (serial == null) serial = run;
            else assertEquals(serial.out(), run.out(), "--jobs " + jobs);
        }
    }

    @Test
    void rowsOfACsvGiveTheSameResultsAsTheScanFiles() {
        String csv = example("scans.csv");
        Run rows = run("analyze", "--rows", "--csv", "-q", "--jobs", "4", csv);
        assertEquals(0, rows.status(), rows.err());
        List<List<String>> expected = new ArrayList<>();
        for (int i = 0; i < EXAMPLES.size(); i++) {
            // line 1 is a comment
            expected.addAll(relabelled(csvRows(run("analyze", "--csv", "-q", example(EXAMPLES.get(i)))), csv + ":" + (i + 2)));
        }
        assertEquals(expected, csvRows(rows));
    }

    @Test
    void aDashReadsStandardInput() throws IOException {
        String file = example("clear-peaks.txt");
        Run run = run(Files.readAllBytes(Path.of(file)), false, "analyze", "--csv", "-q", "-");
        assertEquals(0, run.status(), run.err());
        assertEquals(relabelled(csvRows(run("analyze", "--csv", "-q", file)), "<stdin>"), csvRows(run));
    }

    static Stream<Arguments> usageErrors() {
        String scan = example("clear-peaks.txt");
        return Stream.of(
            Arguments.of(List.of(), "missing command"),
            Arguments.of(List.of("analyse", scan), "Unmatched argument"),
            Arguments.of(List.of("analyze"), "Missing required parameter: 'FILE'"),
            Arguments.of(List.of("analyze", "--json", "--csv", scan), "mutually exclusive"),
            Arguments.of(List.of("analyze", "--jobs", "0", scan), "--jobs must be between 1 and 1024, not 0"),
            Arguments.of(List.of("analyze", "--jobs", "many", scan), "'many' is not an int"),
            Arguments.of(List.of("analyze", "-", "-"), "standard input (-) can be read only once"),
            Arguments.of(List.of("analyze", "--plot", "out.jpg", scan), "must end in .png or .svg"),
            Arguments.of(List.of("analyze", "--plot-rows", "1", scan), "--plot-rows needs --plot"),
            Arguments.of(List.of("analyze", "--plot", "out.png", "--plot-rows", "0,2", scan),
                "'0' is not a row number (rows count from 1)"),
            Arguments.of(List.of("analyze", "--plot", "out.png", "--plot-rows", "1,,2", scan), "'' is not a row number"),
            Arguments.of(List.of("analyze", "--plot", "out.png", "--plot-rows", "7-x", scan), "'x' is not a row number"),
            Arguments.of(List.of("analyze", "--plot", "out.png", "--plot-rows", "9-3", scan),
                "the range 9-3 ends before it starts"),
            Arguments.of(List.of("advise", "--gain", "1", "--threshold", "1", "--target", "1", scan), "--variant"),
            Arguments.of(List.of("advise", "--variant", "x", "--gain", "1", "--threshold", "1", "--target", "1", scan),
                "expected one of [F, T]"),
            Arguments.of(List.of("advise", "--variant", "f", "--threshold", "1", "--target", "1", scan), "--gain"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("usageErrors")
    void usageErrorsGiveStatusTwoAndSayWhy(List<String> args, String message) {
        Run run = run(args.toArray(String[]::new));
        assertEquals(2, run.status(), run.err());
        assertTrue(run.err().contains(message), run.err());
        assertEquals("", run.out());
        // The reason and a pointer to the help, never the help itself.
        List<String> lines = run.err().lines().toList();
        assertTrue(lines.get(0).startsWith("scan-analysis: "), run.err());
        String command = args.isEmpty() || !List.of("analyze", "advise").contains(args.get(0)) ? "" : " " + args.get(0);
        assertEquals("try 'scan-analysis" + command + " --help'", lines.get(lines.size() - 1), run.err());
        assertTrue(lines.size() <= 3, run.err());
        assertFalse(run.err().contains("Usage:"), run.err());
    }

    @ParameterizedTest
    @ValueSource(strings = {"", "analyze", "advise"})
    void helpListsTheExitStatuses(String command) {
        List<String> args = new ArrayList<>(command.isEmpty() ? List.of() : List.of(command));
        args.add("--help");
        Run run = run(args.toArray(String[]::new));
        assertEquals(0, run.status());
        assertTrue(run.out().contains("Exit status:"), run.out());
        for (Map.Entry<String, String> status : ExitStatus.help().entrySet()) {
            assertTrue(run.out().contains(status.getKey() + "   " + status.getValue().substring(0, 20)), run.out());
        }
    }

    /** Completion offered F T, where the help and the README write f|t. */
    @Test
    void completionOffersTheVariantsAsTheHelpWritesThem() {
        Run completion = run("generate-completion");
        assertEquals(0, completion.status(), completion.err());
        Matcher values = Pattern.compile("(?m)^ *local \\w+=\"([^\"]*)\" # --variant values$")
                .matcher(completion.out());
        assertTrue(values.find(), completion.out());
        List<String> offered = List.of(values.group(1).split(" "));
        assertTrue(run("advise", "--help").out().contains("--variant=" + String.join("|", offered) + " "));
        for (String variant : offered) {
            Run run = run("advise", "-q", "--variant", variant, "--gain", "5", "--threshold", "1500", "--target", "3000",
                    example("weak-scan.txt"));
            assertEquals(0, run.status(), run.err());
        }
    }

    @Test
    void versionNamesTheTool() {
        Run run = run("--version");
        assertEquals(0, run.status());
        assertEquals("scan-analysis " + BuildInfo.VERSION + "\n", run.out());
    }

    @Test
    void theProgressBarIsDrawnOnlyForATerminalAndQuietDropsTheSummary() {
        String[] args = {"analyze", example("clear-peaks.txt"), example("weak-scan.txt")};
        Map<String, Run> runs = new LinkedHashMap<>();
        runs.put("terminal", run(new byte[0], true, args));
        runs.put("pipe", run(new byte[0], false, args));
        String[] quietArgs = Arrays.copyOf(args, args.length + 1);
        quietArgs[args.length] = "--quiet";
        runs.put("quiet terminal", run(new byte[0], true, quietArgs));

        String terminal = runs.get("terminal").err();
        assertTrue(terminal.matches("(?s)\\r\\[[#-]{30}\\] \\d+/2 scans.*"), terminal);
        // The bar is wiped before the summary, which is the last thing written.
        assertTrue(terminal.substring(terminal.lastIndexOf('\r') + 1)
                .startsWith("scan-analysis: 2 scans, 2 analysed, 0 failed, "), terminal);
        assertFalse(runs.get("pipe").err().contains("\r"), runs.get("pipe").err());
        assertEquals("", runs.get("quiet terminal").err());
        for (Run run : runs.values()) assertEquals(runs.get("pipe").out(), run.out());
    }
}
