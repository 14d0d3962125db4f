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

    private static final String DELIMITER = FORMAT.getDelimiterString();
    private static final String RECORD_END = recordEnd();

    private final OutputText out;
    private final boolean[] textColumns;
    private FileName fileName;

    CsvRows(Columns columns, OutputText out) throws IOException {
        this.out = out;
        textColumns = new boolean[columns.size()];
        for (int c = 0; c < textColumns.length; c++) textColumns[c] = columns.kinds().get(c) == Columns.Kind.TEXT;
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
                    firstText = name(first);
                }
                text.append(firstText);
                for (int c = 1; c < row.length; c++) {
                    if (textColumns[c]) {
                        FORMAT.print(row[c], text, false);
                    } else {
                        text.append(DELIMITER).append(row[c]);
                    }
                }
                text.append(RECORD_END);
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

    /**
     * A scan's name as the first field of a record. The name of one of the rows of a file is
     * FILE:LINE, and the printer's choice to quote it turns on its first and last characters and on
     * the characters it escapes, none of which the colon and the digits change: so the printer is
     * asked once per file, with line 1, and its answer is reused with each line's digits.
     */
    private String name(String scan) throws IOException {
        FileName known = fileName;
        boolean sameFile = known != null && scan.length() > known.file.length()
                && scan.charAt(known.file.length()) == ':' && scan.startsWith(known.file);
        int colon = sameFile ? known.file.length() : scan.lastIndexOf(':');
        if (colon < 0 || colon == scan.length() - 1) return field(scan, true);
        for (int i = colon + 1; i < scan.length(); i++) {
            if (scan.charAt(i) < '0' || scan.charAt(i) > '9') return field(scan, true);
        }
        if (!sameFile) {
            String file = scan.substring(0, colon);
            String probe = field(file + ":1", true);
            if (probe.equals(file + ":1")) {
                known = new FileName(file, file, "");
            } else if (probe.endsWith(":1\"")) {
                known = new FileName(file, probe.substring(0, probe.length() - 3), "\"");
            } else {
                return field(scan, true);
            }
            fileName = known;  // immutable: another worker sees it whole or not at all
        }
        return known.before + scan.substring(colon) + known.after;
    }

    /** How the printer writes FILE:LINE of {@code file}: {@code before}, ":LINE", then {@code after}. */
    private record FileName(String file, String before, String after) {}

    /** What the printer ends a record with. */
    private static String recordEnd() {
        StringBuilder end = new StringBuilder();
        try {
            FORMAT.println(end);
        } catch (IOException e) {
            throw new UncheckedIOException("a StringBuilder cannot fail", e);
        }
        return end.toString();
    }

    private static String field(String cell, boolean newRecord) throws IOException {
        StringBuilder text = new StringBuilder(cell.length() + 2);
        FORMAT.print(cell, text, newRecord);
        return text.toString();
    }
}
