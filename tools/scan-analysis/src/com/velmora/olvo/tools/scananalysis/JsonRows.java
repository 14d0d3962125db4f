package com.velmora.olvo.tools.scananalysis;

import com.google.gson.stream.JsonWriter;
import java.io.IOException;
import java.io.StringWriter;
import java.io.UncheckedIOException;
import java.util.List;

/**
 * A JSON array of objects, one per row, keyed by the column names; numbers and booleans as such,
 * indented by two spaces. Each scan's objects are written by gson as an array of their own, whose
 * brackets are then cut off, so that the scans join up into the one array gson would write.
 */
final class JsonRows implements RowWriter {
    private static final String INDENT = "  ";

    private final Columns columns;
    private final OutputText out;
    private boolean empty = true;

    JsonRows(Columns columns, OutputText out) {
        this.columns = columns;
        this.out = out;
    }

    @Override
    public String render(List<String[]> rows) {
        StringWriter text = new StringWriter();
        try (JsonWriter json = new JsonWriter(text)) {
            json.setIndent(INDENT);
            json.beginArray();
            for (String[] cells : rows) object(json, cells);
            json.endArray();
        } catch (IOException e) {
            throw new UncheckedIOException("a StringWriter cannot fail", e);
        }
        String array = text.toString();
        // "[\n" + the objects + "\n]"
        return array.substring(2, array.length() - 2);
    }

    @Override
    public void write(List<String[]> rows, String rendered) {
        out.append(empty ? "[\n" : ",\n").append(rendered);
        empty = false;
    }

    @Override
    public void finish() {
        out.append(empty ? "[]" : "\n]");
        out.line("");
    }

    private void object(JsonWriter json, String[] cells) throws IOException {
        json.beginObject();
        for (int c = 0; c < cells.length; c++) {
            json.name(columns.names().get(c));
            switch (columns.kinds().get(c)) {
                case TEXT -> json.value(cells[c]);
                case BOOLEAN -> json.value(Boolean.parseBoolean(cells[c]));
                case INTEGER -> json.jsonValue(cells[c]);
                // JSON has no NaN or infinity
                case FLOAT -> {
                    if (Columns.notFinite(cells[c])) json.nullValue();
                    else json.jsonValue(cells[c]);
                }
            }
        }
        json.endObject();
    }
}
