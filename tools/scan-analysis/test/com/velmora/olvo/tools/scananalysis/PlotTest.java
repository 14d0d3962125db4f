package com.velmora.olvo.tools.scananalysis;

import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.example;
import static com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.run;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.Run;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The plots. Tagged: drawing text makes the JDK's own font code trip -Xcheck:jni, so CTest runs
 * these in a JVM of their own without it (the library calls are checked by the other tests).
 */
@Tag("plot")
class PlotTest {
    @TempDir
    Path dir;

    @Test
    void thePlotIsAPngOrAnSvg() throws IOException {
        Path png = dir.resolve("plot.png");
        Path svg = dir.resolve("plot.SVG");
        assertEquals(0, run("analyze", "-q", "--plot", png.toString(), example("clear-peaks.txt")).status());
        assertEquals(0, run("analyze", "-q", "--plot", svg.toString(), example("off-centre-peaks.txt")).status());
        byte[] magic = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        assertArrayEquals(magic, Arrays.copyOf(Files.readAllBytes(png), magic.length));
        String text = Files.readString(svg);
        assertTrue(text.startsWith("<?xml") || text.startsWith("<svg"), text.substring(0, 40));
        assertTrue(text.contains("<svg") && text.trim().endsWith("</svg>"));
        assertTrue(text.contains("window 40: no peak"), "the off-centre windows are labelled as empty");
    }

    @Test
    void severalScansGetOnePlotEachNamedByTheirStem() {
        Path out = dir.resolve("plot.png");
        Run run = run("analyze", "-q", "--plot", out.toString(), example("clear-peaks.txt"), example("flat-scan.txt"));
        assertEquals(0, run.status(), run.err());
        assertTrue(Files.isRegularFile(dir.resolve("plot-clear-peaks.png")));
        assertTrue(Files.isRegularFile(dir.resolve("plot-flat-scan.png")));
        assertFalse(Files.exists(out));

        Run rows = run("analyze", "-q", "--rows", "--plot", out.toString(), example("scans.csv"));
        assertEquals(0, rows.status(), rows.err());
        for (int line = 2; line <= 5; line++) {
            assertTrue(Files.isRegularFile(dir.resolve("plot-scans-00000" + line + ".png")), "line " + line);
        }
    }

    @Test
    void plotRowsChoosesTheRowsPlottedAndEveryRowIsStillAnalysed() throws IOException {
        Path out = dir.resolve("p.png");
        Run all = run("analyze", "-q", "--csv", "--rows", example("scans.csv"));
        // Line 1 is a comment: of 1 and 3-4, lines 3 and 4 are scans.
        Run chosen = run("analyze", "-q", "--csv", "--rows", "--plot", out.toString(), "--plot-rows", "1,3-4",
                example("scans.csv"));
        assertEquals(0, chosen.status(), chosen.err());
        assertEquals(all.out(), chosen.out());
        try (var plots = Files.list(dir)) {
            assertEquals(List.of("p-scans-000003.png", "p-scans-000004.png"),
                    plots.map(path -> path.getFileName().toString()).sorted().toList());
        }
    }

    /**
     * Rows asked for that no file gave: each was a run with exit status 0 and no message. The rows
     * and the plots that could be made are all written first; the message comes last.
     */
    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "--rows | scans.csv | 6         | | row 6 is past the end of FILE, whose last scan is row 5",
        "--rows | scans.csv | 2,6-9,12  | 2 | rows 6-9, 12 are past the end of FILE, whose last scan is row 5",
        "--rows | scans.csv | 1         | | none of the rows chosen holds a scan, so no row was plotted",
        "-j2    | scans.npy | 5,8-8     | 5 | row 8 is past the end of FILE, whose last scan is row 7",
        "-j2    | clear-peaks.txt | 3   | 0 | no file of rows (--rows, or a 2-D .npy) gave a scan, so no row was plotted",
        "--rows | scans.csv | 2-100     | 2,3,4,5 |",
    })
    void rowsAskedForThatNoFileHoldsAreAnErrorAfterAllTheOutput(String mode, String name, String rows, String plotted,
            String problem) throws IOException {
        String file = name.endsWith(".npy") ? NpyInputTest.fixture(name) : example(name);
        Path out = dir.resolve("p.png");
        Run all = run("analyze", mode, file);
        Run run = run("analyze", mode, "--plot", out.toString(), "--plot-rows", rows, file);
        assertEquals(all.out(), run.out());
        List<String> expected = new ArrayList<>();
        for (String row : plotted == null ? new String[0] : plotted.split(",")) {
            String stem = name.substring(0, name.lastIndexOf('.'));
            expected.add(row.equals("0") ? "p.png" : "p-" + stem + "-00000" + row + ".png");
        }
        try (var plots = Files.list(dir)) {
            assertEquals(expected, plots.map(path -> path.getFileName().toString()).sorted().toList());
        }
        String[] lines = run.err().split("\n");
        if (problem == null) {
            assertEquals(0, run.status(), run.err());
            assertTrue(lines[lines.length - 1].startsWith("scan-analysis: 4 scans, 4 analysed, 0 failed, "), run.err());
            return;
        }
        assertEquals(2, run.status(), run.err());
        assertEquals("scan-analysis: --plot-rows " + rows + ": " + problem.replace("FILE", file), lines[lines.length - 1]);
        assertTrue(lines[lines.length - 2].matches("scan-analysis: \\d+ scans?, .*"), run.err());
    }

    @Test
    void plotsThatWouldOverwriteEachOtherAreRefusedBeforeAnyWork() throws IOException {
        Path a = Files.createDirectories(dir.resolve("a")).resolve("scan.txt");
        Path b = Files.createDirectories(dir.resolve("b")).resolve("scan.txt");
        Files.copy(Path.of(example("clear-peaks.txt")), a);
        Files.copy(Path.of(example("flat-scan.txt")), b);
        Run run = run("analyze", "--plot", dir.resolve("p.png").toString(), a.toString(), b.toString());
        assertEquals(2, run.status());
        assertTrue(run.err().contains("would both be plotted to " + dir.resolve("p-scan.png")), run.err());
        assertEquals("", run.out());
        assertFalse(Files.exists(dir.resolve("p-scan.png")));
    }

    /** A single scan's plot OUT-a-000002 and the plot of row 2 of a file with stem a: the final names compared. */
    @ParameterizedTest
    @CsvSource({
        "--rows, scans.csv, scans-000002.npy, could, p-scans-000002.png",
        "--rows, scans-000003.npy, scans.csv, could, p-scans-000003.png",
        "--csv, scans.npy, scans-000040.txt, could, p-scans-000040.png",
        "--rows, scans.csv, scans-2.npy, ,",  // rows are numbered with six digits
        "--rows, scans.csv, scans-0000002.npy, ,",  // and no more below a million
        "--csv, scans.txt, scans-000002.txt, ,",  // without --rows a text file gives one plot
    })
    void plotsThatCouldShareAFileAreRefusedBeforeAnyWork(String mode, String first, String second, String may,
            String collision) throws IOException {
        for (String name : List.of(first, second)) {
            Files.copy(Path.of(name.endsWith(".npy") ? NpyInputTest.fixture(mode.equals("--rows") ? "scan.npy"
                    : "scans.npy") : example(name.endsWith(".csv") ? "scans.csv" : "clear-peaks.txt")), dir.resolve(name));
        }
        Run run = run("analyze", "-q", mode, "--plot", dir.resolve("p.png").toString(), dir.resolve(first).toString(),
                dir.resolve(second).toString());
        if (may == null) {
            assertEquals(0, run.status(), run.err());
            return;
        }
        assertEquals(2, run.status(), run.out());
        assertTrue(run.err().contains("--plot: " + dir.resolve(first) + " and " + dir.resolve(second) + " " + may
                + " both be plotted to " + dir.resolve(collision)), run.err());
        assertEquals("", run.out());
        try (var written = Files.list(dir)) {
            assertEquals(List.of(), written.filter(path -> path.toString().endsWith(".png")).toList());
        }
    }

    /** Makes the files of a case in {@code dir} and gives the arguments after {@code --plot}. */
    interface Setup {
        List<String> make(Path dir) throws IOException;
    }

    static Path scanFile(Path path) throws IOException {
        Files.createDirectories(path.getParent());
        return Files.copy(Path.of(example("clear-peaks.txt")), path);
    }

    static Stream<Arguments> plotsOverInputs() {
        return Stream.of(
            Arguments.of("the one input is OUT", "scans.png", (Setup) dir -> List.of(
                scanFile(dir.resolve("scans.png")).toString())),
            Arguments.of("an input is another's plot", "p-a.png", (Setup) dir -> List.of(
                scanFile(dir.resolve("a.txt")).toString(), scanFile(dir.resolve("p-a.png")).toString())),
            Arguments.of("an input, not there yet, is another's plot", "p-a.png", (Setup) dir -> List.of(
                scanFile(dir.resolve("a.txt")).toString(), dir.resolve("p-a.png").toString())),
            Arguments.of("an input is a row's plot", "p-scans-000002.png", (Setup) dir -> List.of("--rows",
                Files.copy(Path.of(example("scans.csv")), dir.resolve("scans.csv")).toString(),
                scanFile(dir.resolve("p-scans-000002.png")).toString())),
            Arguments.of("an input named through another folder", "p-a.png", (Setup) dir -> {
                scanFile(dir.resolve("p-a.png"));
                return List.of(scanFile(dir.resolve("a.txt")).toString(), dir.resolve("sub/../p-a.png").toString());
            }),
            Arguments.of("an input hard-linked as another's plot", "p-a.png", (Setup) dir -> {
                Path b = scanFile(dir.resolve("data/b.txt"));
                Files.createLink(dir.resolve("p-a.png"), b);
                return List.of(scanFile(dir.resolve("a.txt")).toString(), b.toString());
            }),
            Arguments.of("another's plot a symbolic link to an input", "p-a.png", (Setup) dir -> {
                Path b = scanFile(dir.resolve("data/b.txt"));
                Files.createSymbolicLink(dir.resolve("p-a.png"), b);
                return List.of(scanFile(dir.resolve("a.txt")).toString(), b.toString());
            }),
            Arguments.of("the one input a symbolic link to OUT", "scans.png", (Setup) dir -> List.of(
                Files.createSymbolicLink(dir.resolve("data/link.txt"), scanFile(dir.resolve("scans.png"))).toString())));
    }

    /** Each case overwrote an input with a PNG and exited 0. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("plotsOverInputs")
    void aPlotThatIsOrCouldBecomeAnInputIsRefusedBeforeAnyWork(String name, String plot, Setup setup)
            throws IOException {
        Files.createDirectories(dir.resolve("data"));
        Files.createDirectories(dir.resolve("sub"));
        List<String> args = new ArrayList<>(List.of("analyze", "-q", "--plot",
                dir.resolve(plot.startsWith("p-") ? "p.png" : plot).toString()));
        args.addAll(setup.make(dir));
        byte[] scan = Files.readAllBytes(Path.of(example("clear-peaks.txt")));
        Run run = run(args.toArray(String[]::new));
        assertEquals(2, run.status(), run.err());
        assertTrue(run.err().startsWith("scan-analysis: --plot: the plot " + dir.resolve(plot) + " could overwrite the input "),
                run.err());
        assertEquals("", run.out());
        try (var files = Files.walk(dir)) {
            for (Path file : files.filter(Files::isRegularFile).toList()) {
                if (!file.getFileName().toString().equals("scans.csv")) assertArrayEquals(scan, Files.readAllBytes(file), file.toString());
            }
        }
    }

    @Test
    void plotsBesideInputsOfOtherNamesAreWritten() throws IOException {
        Path a = scanFile(dir.resolve("a.txt"));
        Path b = scanFile(dir.resolve("b.txt"));
        scanFile(dir.resolve("p-c.png"));
        Files.createLink(dir.resolve("p-scans-000002.png"), scanFile(dir.resolve("data/c.txt")));
        Run run = run("analyze", "-q", "--plot", dir.resolve("p.png").toString(), a.toString(), b.toString());
        assertEquals(0, run.status(), run.err());
        assertTrue(Files.isRegularFile(dir.resolve("p-a.png")) && Files.isRegularFile(dir.resolve("p-b.png")));
        Run one = run("analyze", "-q", "--plot", dir.resolve("scans.png").toString(), dir.resolve("data/c.txt").toString());
        assertEquals(0, one.status(), one.err());
    }

    @Test
    void aPlotFolderThatDoesNotExistIsRefusedBeforeAnyWork() {
        Path out = dir.resolve("no-such-folder").resolve("plot.png");
        Run run = run("analyze", "-q", "--plot", out.toString(), example("clear-peaks.txt"));
        assertEquals(2, run.status(), run.err());
        assertTrue(run.err().contains("--plot " + out + ": the folder " + out.getParent() + " does not exist"), run.err());
        assertEquals("", run.out());
    }

    @Test
    void aPlotThatCannotBeWrittenKeepsItsRowsAndIsAnInternalError() throws IOException {
        // The plot of the first scan cannot be written (its name is taken by a folder); the second's can.
        Path out = dir.resolve("plot.png");
        Files.createDirectory(dir.resolve("plot-clear-peaks.png"));
        String clear = example("clear-peaks.txt");
        String flat = example("flat-scan.txt");
        Run run = run("analyze", "-q", "--csv", "--plot", out.toString(), clear, flat);
        assertEquals(1, run.status(), run.err());
        assertEquals(run("analyze", "-q", "--csv", clear, flat).out(), run.out());
        assertTrue(run.err().startsWith("scan-analysis: " + clear + ": cannot write the plot "
                + dir.resolve("plot-clear-peaks.png")), run.err());
        assertTrue(Files.isRegularFile(dir.resolve("plot-flat-scan.png")));
    }
}
