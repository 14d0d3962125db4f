package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.google.gson.JsonArray;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import com.google.gson.stream.JsonWriter;
import com.velmora.olvo.tools.scananalysis.Columns.Kind;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.io.StringWriter;
import java.io.UncheckedIOException;
import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.SplittableRandom;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

class OutputFormatTest {
    static final Columns SAMPLE_COLUMNS = Columns.of("scan", Kind.TEXT, "centre", Kind.INTEGER, "found", Kind.BOOLEAN,
            "area", Kind.FLOAT);

    /** The output of {@code format} for scans given as their rows. */
    static String write(OutputFormat format, Columns columns, List<List<String[]>> scans) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        OutputText text = new OutputText(new PrintStream(bytes, true, StandardCharsets.UTF_8));
        try {
            RowWriter writer = format.open(columns, text);
            for (List<String[]> scan : scans) writer.write(scan, writer.render(scan));
            writer.finish();
            text.flush();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return bytes.toString(StandardCharsets.UTF_8).replace(System.lineSeparator(), "\n");
    }

    static List<List<String[]>> sample() {
        return List.of(List.<String[]>of(new String[] {"a.txt", "40", "true", Columns.text(60023.5f)}),
                List.<String[]>of(new String[] {"longer-name.txt", "200", "false", Columns.text(0.0f)}));
    }

    @Test
    void tableAlignsNumbersRightAndTextLeft() {
        assertEquals(
            "scan             centre  found     area\n"
                + "a.txt                40  true   60023.5\n"
                + "longer-name.txt     200  false      0.0\n",
            write(OutputFormat.TABLE, SAMPLE_COLUMNS, sample()));
    }

    @Test
    void anEmptyTableIsSilentButCsvAndJsonStayParseable() {
        Columns columns = Columns.of("scan", Kind.TEXT, "code", Kind.INTEGER);
        assertEquals("", write(OutputFormat.TABLE, columns, List.of()));
        assertEquals("scan,code\n", write(OutputFormat.CSV, columns, List.of()));
        assertEquals("[]\n", write(OutputFormat.JSON, columns, List.of()));
        assertEquals(0, JsonParser.parseString(write(OutputFormat.JSON, columns, List.of())).getAsJsonArray().size());
    }

    @Test
    void csvQuotesTheFieldsThatNeedIt() {
        // commons-csv also quotes a field that starts with a space, '!', '"' or '#', or ends with a
        // space: a CSV reader that trims or skips comment lines then still gets the name.
        Columns columns = Columns.of("scan", Kind.TEXT, "centre", Kind.INTEGER);
        List<List<String[]>> scans = new ArrayList<>();
        for (String name : new String[] {"plain.txt", "with,comma.txt", "with \"quotes\".txt", "two\nlines.txt",
            " lead.txt", "#hash.txt", "trail.txt ", "x#y.txt"}) {
            scans.add(List.<String[]>of(new String[] {name, "40"}));
        }
        assertEquals("scan,centre\n"
                + "plain.txt,40\n"
                + "\"with,comma.txt\",40\n"
                + "\"with \"\"quotes\"\".txt\",40\n"
                + "\"two\nlines.txt\",40\n"
                + "\" lead.txt\",40\n"
                + "\"#hash.txt\",40\n"
                + "\"trail.txt \",40\n"
                + "x#y.txt,40\n",
            write(OutputFormat.CSV, columns, scans));
    }

    @Test
    void csvWritesEachRowAsTheCsvPrinterWouldQuoteIt() throws IOException {
        // Numbers and booleans are appended unquoted and a scan's name is quoted once for its rows:
        // every kind of cell, at its extremes, and rows of scans with and without awkward names.
        Columns columns = Columns.of("scan", Kind.TEXT, "note", Kind.TEXT, "centre", Kind.INTEGER,
                "found", Kind.BOOLEAN, "area", Kind.FLOAT);
        float[] areas = {Float.NaN, Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY, -0.0f, Float.MIN_VALUE,
            Float.MAX_VALUE, -1e-10f, 1e10f, -12.5f};
        // FILE:LINE names, whose quoting is asked of the printer once per file, among others.
        String[] names = {"plain.txt", "with,comma.txt", "#hash.txt", "", " lead.txt", "rows.csv:1", "rows.csv:12",
            "with,comma.csv:3", "rows.csv:13", "#ows.csv:3", "trail.csv :7", "\"q\".csv:4", ":5", "a:", "a:1x", "rows.csv:1:2",
            "two\nlines.csv:8", "#rows.csv:9", "rows.csv:14"};
        String[] notes = {"", "a,b", "x"};
        List<List<String[]>> scans = new ArrayList<>();
        StringBuilder expected = new StringBuilder();
        org.apache.commons.csv.CSVFormat.DEFAULT.printRecord(expected, columns.names().toArray());
        for (int s = 0; s < names.length; s++) {
            List<String[]> rows = new ArrayList<>();
            for (int r = 0; r < areas.length; r++) {
                String[] row = {names[s], notes[(s + r) % notes.length],
                    Integer.toString(r % 2 == 0 ? Integer.MIN_VALUE : Integer.MAX_VALUE), Boolean.toString(r % 2 == 0),
                    Columns.text(areas[r])};
                rows.add(row);
                org.apache.commons.csv.CSVFormat.DEFAULT.printRecord(expected, (Object[]) row);
            }
            scans.add(rows);
        }
        assertEquals(expected.toString().replace("\r\n", "\n"), write(OutputFormat.CSV, columns, scans));
    }

    @Test
    void jsonKeepsTypesAndEscapesNames() {
        String awkward = "q\"uote\\back\tslash\n\u2028.txt";
        List<List<String[]>> scans = List.of(List.of(new String[] {awkward, "40", "true", Columns.text(0.1f)},
                new String[] {"nan.txt", "80", "false", Columns.text(Float.NaN)}));
        JsonArray rows = JsonParser.parseString(write(OutputFormat.JSON, SAMPLE_COLUMNS, scans)).getAsJsonArray();
        JsonObject first = rows.get(0).getAsJsonObject();
        assertEquals(awkward, first.get("scan").getAsString());
        assertEquals(40, first.get("centre").getAsInt());
        assertTrue(first.get("found").getAsJsonPrimitive().isBoolean());
        assertEquals("0.1", first.get("area").getAsBigDecimal().toPlainString());
        assertTrue(rows.get(1).getAsJsonObject().get("area").isJsonNull(), "NaN must become null");
    }

    @Test
    void jsonOfScansWrittenOneByOneIsTheArrayGsonWritesOfAllRows() throws IOException {
        List<List<String[]>> scans = new ArrayList<>();
        for (int s = 0; s < 4; s++) {
            List<String[]> rows = new ArrayList<>();
            for (int r = 0; r <= s; r++) rows.add(new String[] {"s" + s, Integer.toString(r), "true", Columns.text(r / 3f)});
            scans.add(rows);
        }
        StringWriter whole = new StringWriter();
        try (JsonWriter json = new JsonWriter(whole)) {
            json.setIndent("  ");
            json.beginArray();
            for (List<String[]> rows : scans) {
                for (String[] row : rows) {
                    json.beginObject();
                    json.name("scan").value(row[0]);
                    json.name("centre").jsonValue(row[1]);
                    json.name("found").value(Boolean.parseBoolean(row[2]));
                    json.name("area").jsonValue(row[3]);
                    json.endObject();
                }
            }
            json.endArray();
        }
        assertEquals(whole + "\n", write(OutputFormat.JSON, SAMPLE_COLUMNS, scans));
    }

    @Test
    void theTableShowsControlCharactersOfNamesAsQuestionMarksAndCsvKeepsThem() {
        Columns columns = Columns.of("scan", Kind.TEXT, "centre", Kind.INTEGER);
        List<List<String[]>> scans = List.of(List.<String[]>of(new String[] {"red\u001b[31m\nname.txt", "40"}));
        assertEquals("scan               centre\nred?[31m?name.txt      40\n", write(OutputFormat.TABLE, columns, scans));
        assertEquals("scan,centre\n\"red\u001b[31m\nname.txt\",40\n", write(OutputFormat.CSV, columns, scans));
    }

    /** Today's table, as the tool wrote it before its rows were streamed: the reference for the new one. */
    static String referenceTable(Columns columns, List<String[]> rows) {
        if (rows.isEmpty()) return "";
        int[] widths = new int[columns.size()];
        for (int c = 0; c < widths.length; c++) widths[c] = columns.names().get(c).length();
        for (String[] row : rows) for (int c = 0; c < widths.length; c++) widths[c] = Math.max(widths[c], row[c].length());
        StringBuilder out = new StringBuilder();
        List<String[]> lines = new ArrayList<>();
        lines.add(columns.names().toArray(String[]::new));
        lines.addAll(rows);
        for (String[] cells : lines) {
            StringBuilder line = new StringBuilder();
            for (int c = 0; c < cells.length; c++) {
                String padding = " ".repeat(widths[c] - cells[c].length());
                if (c > 0) line.append("  ");
                line.append(columns.numeric(c) ? padding + cells[c] : cells[c] + padding);
            }
            out.append(line.toString().stripTrailing()).append('\n');
        }
        return out.toString();
    }

    @Test
    void aTableLargerThanMemoryHoldsIsTheSameTable() {
        SplittableRandom random = new SplittableRandom(9);
        List<String[]> rows = new ArrayList<>();
        List<List<String[]>> scans = new ArrayList<>();
        long chars = 0;
        while (chars < 3L * TableRows.MEMORY_CHARS) {
            String[] row = {"scan-" + "x".repeat(random.nextInt(30)) + ".txt:" + rows.size(),
                Integer.toString(random.nextInt(-5, 1000)), Boolean.toString(random.nextBoolean()),
                Columns.text(Float.intBitsToFloat(random.nextInt(0, 0x7F80_0000)))};
            rows.add(row);
            scans.add(List.<String[]>of(row));
            for (String cell : row) chars += cell.length() + 1;
        }
        assertEquals(referenceTable(SAMPLE_COLUMNS, rows), write(OutputFormat.TABLE, SAMPLE_COLUMNS, scans));
    }

    @ParameterizedTest
    @CsvSource({"0.1, 0.1", "60023.0, 60023.0", "1e10, 10000000000.0", "1.5e-7, 0.00000015", "-2.25, -2.25",
                "16777217, 16777216.0", "-0.0, 0.0",
                "3.4028235e38, 340282350000000000000000000000000000000.0",
                // JDK 17's Float.toString gives these a digit more: 1.28619213E9, 3.22335965E11.
                "1286192130, 1286192100.0", "3.22335965e11, 322335970000.0",
                // Float.toString's 1.0E-4 keeps its second digit, as it always has here.
                "1e-4, 0.00010", "1e-3, 0.001",
                // exact decimals: whole, halves and the like, down to 10^-3 and up to 2^24
                "0.5, 0.5", "-36107.5, -36107.5", "0.001953125, 0.001953125", "8388607.5, 8388607.5",
                "16777215, 16777215.0", "10000000, 10000000.0", "0.0625, 0.0625", "31085, 31085.0"})
    void floatsAreShortestPlainDecimals(float value, String text) {
        assertEquals(text, Columns.text(value));
    }

    /** Floats of few binary places, written as their exact value, are written as the search writes them. */
    @Test
    void exactDecimalsAreTheShortest() {
        SplittableRandom random = new SplittableRandom(19);
        for (int i = 0; i < 200_000; i++) {
            float value = random.nextInt(1, 1 << 24) / (float) (1 << random.nextInt(0, 14));
            if (random.nextBoolean()) value = -value;
            assertEquals(Columns.shortestText(value), Columns.text(value));
        }
    }

    /** The quick route through Float.toString and the search agree, and from JDK 19 both are Float.toString. */
    @Test
    void shortestDecimalIsFloatToStringOfNewerJdks() {
        boolean shortestToString = Runtime.version().feature() >= 19;
        SplittableRandom random = new SplittableRandom(17);
        for (int i = 0; i < 200_000; i++) {
            float value = Float.intBitsToFloat(random.nextInt());
            if (Float.isNaN(value) || Float.isInfinite(value) || value == 0) continue;
            String searched = ShortestDecimal.written(ShortestDecimal.of(value), Math.abs(value));
            assertEquals(searched, ShortestDecimal.string(value));
            if (shortestToString) assertEquals(Float.toString(value), searched);
        }
    }

    /** On every JDK: it reads back, no decimal of fewer digits does, and from JDK 19 it is Float.toString's. */
    @Test
    void floatTextIsTheShortestDecimalWrittenWithoutAnExponent() {
        boolean shortestToString = Runtime.version().feature() >= 19;
        SplittableRandom random = new SplittableRandom(13);
        for (int i = 0; i < 200_000; i++) {
            float value = Float.intBitsToFloat(random.nextInt());
            if (Float.isNaN(value) || Float.isInfinite(value) || value == 0) continue;
            String text = Columns.text(value);
            assertEquals(value, Float.parseFloat(text), text);
            assertTrue(text.indexOf('E') < 0 && text.indexOf('.') > 0, text);
            BigDecimal decimal = new BigDecimal(text);
            int digits = decimal.stripTrailingZeros().precision();
            // (A one-digit decimal may read back where a closer two-digit one is written.)
            if (digits > 2) {
                for (RoundingMode mode : new RoundingMode[] {RoundingMode.FLOOR, RoundingMode.CEILING}) {
                    BigDecimal shorter = new BigDecimal(value).round(new MathContext(digits - 1, mode));
                    assertNotEquals(value, Float.parseFloat(shorter.toString()), text + " against " + shorter);
                }
            }
            if (shortestToString) {
                String plain = new BigDecimal(Float.toString(value)).toPlainString();
                assertEquals(plain.indexOf('.') < 0 ? plain + ".0" : plain, text);
            }
        }
    }

    @ParameterizedTest
    @ValueSource(floats = {0.1f, 1.0f / 3, 123456.79f, 1.4e-45f, 3.4028235e38f, -7.0e-12f, 8388609f})
    void floatTextReadsBackAsTheSameFloat(float value) {
        assertEquals(value, Float.parseFloat(Columns.text(value)));
    }

    @Test
    void columnsComeInNameAndKindPairs() {
        assertThrows(IllegalArgumentException.class, () -> Columns.of("scan"));
        assertThrows(IllegalArgumentException.class, () -> new Columns(List.of("a", "b"), List.of(Kind.TEXT)));
    }
}
