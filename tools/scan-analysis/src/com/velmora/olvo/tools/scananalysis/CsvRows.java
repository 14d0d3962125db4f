package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.util.List;
import org.apache.commons.csv.CSVFormat;

/**
 * CSV with a header line, fields quoted where they need it. Text cells go through the CSV printer;
 * the cells of the other kinds (digits, signs, points, "true", "NaN", "Infinity", …) are ones it
 * never quotes, so they are appended as they are, and a scan's name, the same on each of its rows,
 * is quoted once.
 */
final class CsvRows implements RowWriter {
    private static final CSVFormat FORMAT = CSVFormat.Builder.create(CSVFormat.DEFAULT)
            .setRecordSeparator(System.lineSeparator()).build();

    private final Columns columns;
    private final OutputText out;

    CsvRows(Columns columns, OutputText out) throws IOException {
        this.columns = columns;
        this.out = out;
        FORMAT.printRecord(out, columns.names().toArray());
    }

    @Override
    public String render(List<String[]> rows) {
        if (rows.isEmpty()) return "";
        // Sized for the rows' text at once: the name and about 40 characters of numbers on each row.
        StringBuilder text = new StringBuilder((rows.get(0)[0].length() + 48) * rows.size());
        String first = null;
        String firstText = null;
        try {
            for (String[] row : rows) {
                if (row[0] != first) {
                    first = row[0];
                    firstText = field(first, true);
                }
                text.append(firstText);
                for (int c = 1; c < row.length; c++) {
                    if (columns.kinds().get(c) == Columns.Kind.TEXT) {
                        FORMAT.print(row[c], text, false);
                    } else {
                        text.append(FORMAT.getDelimiterString()).append(row[c]);
                    }
                }
                FORMAT.println(text);
            }
        } catch (IOException e) {
            throw new UncheckedIOException("a StringBuilder cannot fail", e);
        }
        return text.toString();
    }

    @Override
    public void write(List<String[]> rows, String rendered) {
        out.append(rendered);
    }

    @Override
    public void finish() {}

    private static String field(String cell, boolean newRecord) throws IOException {
        StringBuilder text = new StringBuilder(cell.length() + 2);
        FORMAT.print(cell, text, newRecord);
        return text.toString();
    }
}
