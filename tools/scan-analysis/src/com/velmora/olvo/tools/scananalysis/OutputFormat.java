package com.velmora.olvo.tools.scananalysis;

import com.google.gson.stream.JsonWriter;
import java.io.IOException;
import java.io.PrintStream;
import java.io.StringWriter;
import java.io.UncheckedIOException;
import java.util.List;

/** How a {@link ResultTable} is written to standard output. */
enum OutputFormat {
    /** Aligned columns for reading: numbers to the right, text to the left. */
    TABLE {
        @Override
        void write(ResultTable table, PrintStream out) {
            if (table.rows().isEmpty()) return;
            List<String> columns = table.columns();
            int[] widths = new int[columns.size()];
            boolean[] numeric = new boolean[columns.size()];
            for (int c = 0; c < widths.length; c++) {
                widths[c] = columns.get(c).length();
                numeric[c] = true;
            }
            for (Object[] row : table.rows()) {
                for (int c = 0; c < widths.length; c++) {
                    widths[c] = Math.max(widths[c], ResultTable.text(row[c]).length());
                    numeric[c] &= ResultTable.isNumber(row[c]);
                }
            }
            out.println(line(columns.toArray(), widths, numeric));
            for (Object[] row : table.rows()) out.println(line(row, widths, numeric));
        }

        private String line(Object[] cells, int[] widths, boolean[] numeric) {
            StringBuilder line = new StringBuilder();
            for (int c = 0; c < cells.length; c++) {
                String text = ResultTable.text(cells[c]);
                String padding = " ".repeat(widths[c] - text.length());
                if (c > 0) line.append("  ");
                line.append(numeric[c] ? padding + text : text + padding);
            }
            return line.toString().stripTrailing();
        }
    },

    /** Comma-separated values with a header line; fields quoted where they need it. */
    CSV {
        @Override
        void write(ResultTable table, PrintStream out) {
            out.println(line(table.columns().toArray()));
            for (Object[] row : table.rows()) out.println(line(row));
        }

        private String line(Object[] cells) {
            StringBuilder line = new StringBuilder();
            for (int c = 0; c < cells.length; c++) {
                if (c > 0) line.append(',');
                line.append(field(ResultTable.text(cells[c])));
            }
            return line.toString();
        }

        private static String field(String text) {
            if (text.chars().noneMatch(ch -> ch == ',' || ch == '"' || ch == '\n' || ch == '\r')) return text;
            return '"' + text.replace("\"", "\"\"") + '"';
        }
    },

    /** A JSON array of objects, one per row, keyed by the column names. */
    JSON {
        @Override
        void write(ResultTable table, PrintStream out) {
            StringWriter text = new StringWriter();
            try (JsonWriter json = new JsonWriter(text)) {
                json.setIndent("  ");
                json.beginArray();
                for (Object[] row : table.rows()) {
                    json.beginObject();
                    for (int c = 0; c < row.length; c++) {
                        json.name(table.columns().get(c));
                        value(json, row[c]);
                    }
                    json.endObject();
                }
                json.endArray();
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
            out.println(text);
        }

        private static void value(JsonWriter json, Object cell) throws IOException {
            if (cell instanceof String s) {
                json.value(s);
            } else if (cell instanceof Boolean b) {
                json.value(b.booleanValue());
            } else if (cell instanceof Float f && (f.isNaN() || f.isInfinite())) {
                json.nullValue();  // JSON has no NaN or infinity
            } else {
                json.jsonValue(ResultTable.text(cell));
            }
        }
    };

    abstract void write(ResultTable table, PrintStream out);
}
