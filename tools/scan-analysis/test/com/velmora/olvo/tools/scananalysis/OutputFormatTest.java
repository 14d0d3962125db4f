package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.google.gson.JsonArray;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

class OutputFormatTest {
    static String write(OutputFormat format, ResultTable table) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        PrintStream out = new PrintStream(bytes, true, StandardCharsets.UTF_8);
        format.write(table, out);
        return bytes.toString(StandardCharsets.UTF_8).replace(System.lineSeparator(), "\n");
    }

    static ResultTable sample() {
        ResultTable table = new ResultTable("scan", "centre", "found", "area");
        table.add("a.txt", 40, true, 60023.5f);
        table.add("longer-name.txt", 200, false, 0.0f);
        return table;
    }

    @Test
    void tableAlignsNumbersRightAndTextLeft() {
        assertEquals(
            "scan             centre  found     area\n"
                + "a.txt                40  true   60023.5\n"
                + "longer-name.txt     200  false      0.0\n",
            write(OutputFormat.TABLE, sample()));
    }

    @Test
    void anEmptyTableIsSilentButCsvAndJsonStayParseable() {
        ResultTable empty = new ResultTable("scan", "code");
        assertEquals("", write(OutputFormat.TABLE, empty));
        assertEquals("scan,code\n", write(OutputFormat.CSV, empty));
        assertEquals(0, JsonParser.parseString(write(OutputFormat.JSON, empty)).getAsJsonArray().size());
    }

    @Test
    void csvQuotesOnlyTheFieldsThatNeedIt() {
        ResultTable table = new ResultTable("scan", "centre");
        table.add("plain.txt", 40);
        table.add("with,comma.txt", 80);
        table.add("with \"quotes\".txt", 120);
        table.add("two\nlines.txt", 160);
        assertEquals("scan,centre\n"
                + "plain.txt,40\n"
                + "\"with,comma.txt\",80\n"
                + "\"with \"\"quotes\"\".txt\",120\n"
                + "\"two\nlines.txt\",160\n",
            write(OutputFormat.CSV, table));
    }

    @Test
    void jsonKeepsTypesAndEscapesNames() {
        ResultTable table = new ResultTable("scan", "centre", "found", "area");
        String awkward = "q\"uote\\back\tslash\n\u2028.txt";
        table.add(awkward, 40, true, 0.1f);
        table.add("nan.txt", 80, false, Float.NaN);
        JsonArray rows = JsonParser.parseString(write(OutputFormat.JSON, table)).getAsJsonArray();
        JsonObject first = rows.get(0).getAsJsonObject();
        assertEquals(awkward, first.get("scan").getAsString());
        assertEquals(40, first.get("centre").getAsInt());
        assertTrue(first.get("found").getAsJsonPrimitive().isBoolean());
        assertEquals("0.1", first.get("area").getAsBigDecimal().toPlainString());
        assertTrue(rows.get(1).getAsJsonObject().get("area").isJsonNull(), "NaN must become null");
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({"0.1, 0.1", "60023.0, 60023.0", "1e10, 10000000000.0", "1.5e-7, 0.00000015", "-2.25, -2.25",
                "16777217, 16777216.0",
                "3.4028235e38, 340282350000000000000000000000000000000.0"})
    void floatsAreShortestPlainDecimals(float value, String text) {
        assertEquals(text, ResultTable.text(value));
    }

    @ParameterizedTest
    @ValueSource(floats = {0.1f, 1.0f / 3, 123456.79f, 1.4e-45f, 3.4028235e38f, -7.0e-12f, 8388609f})
    void floatTextReadsBackAsTheSameFloat(float value) {
        assertEquals(value, Float.parseFloat(ResultTable.text(value)));
    }

    @Test
    void rowsMustMatchTheColumns() {
        ResultTable table = new ResultTable("scan", "centre");
        assertThrows(IllegalArgumentException.class, () -> table.add("a"));
        assertThrows(IllegalArgumentException.class, () -> table.add("a", 1.0));
        assertThrows(IllegalArgumentException.class, () -> table.add("a", null));
    }
}
