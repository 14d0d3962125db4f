package com.velmora.olvo.tools.scananalysis;

import java.io.BufferedReader;
import java.io.BufferedWriter;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * Aligned columns for reading: numbers to the right, text to the left, two spaces between, and
 * control characters in names shown as '?'. Each column is as wide as its widest cell, so the
 * first line can only be written after the last row: rows wait in memory and, beyond {@link
 * #MEMORY_CHARS}, in a temporary file, so that a batch of any size fits. An empty table prints nothing.
 */
final class TableRows implements RowWriter {
    static final int MEMORY_CHARS = 2 << 20;
    private static final char CELL_END = '\t';   // never in a cell: control characters are shown as '?'

    private final Columns columns;
    private final OutputText out;
    private final int[] widths;
    private final List<String[]> held = new ArrayList<>();
    private long heldChars;
    private boolean empty = true;
    private Path spillFile;
    private BufferedWriter spill;

    TableRows(Columns columns, OutputText out) {
        this.columns = columns;
        this.out = out;
        widths = new int[columns.size()];
        for (int c = 0; c < widths.length; c++) widths[c] = columns.names().get(c).length();
    }

    @Override
    public String render(List<String[]> rows) {
        return null;
    }

    @Override
    public void write(List<String[]> rows, String rendered) throws IOException {
        for (String[] row : rows) row(row);
    }

    private void row(String[] cells) throws IOException {
        String[] shown = cells.clone();
        for (int c = 0; c < shown.length; c++) {
            if (columns.kinds().get(c) == Columns.Kind.TEXT) shown[c] = Printable.of(shown[c]);
            widths[c] = Math.max(widths[c], shown[c].length());
            heldChars += shown[c].length() + 1;
        }
        empty = false;
        if (spill != null) {
            writeSpilled(shown);
            return;
        }
        held.add(shown);
        if (heldChars > MEMORY_CHARS) {
            spillFile = Files.createTempFile("scan-analysis-table-", ".txt");
            spillFile.toFile().deleteOnExit();
            spill = Files.newBufferedWriter(spillFile, StandardCharsets.UTF_8);
            for (String[] row : held) writeSpilled(row);
            held.clear();
        }
    }

    @Override
    public void finish() throws IOException {
        try {
            if (empty) return;
            StringBuilder pattern = new StringBuilder();
            for (int c = 0; c < widths.length; c++) {
                pattern.append(c > 0 ? "  " : "").append(columns.numeric(c) ? "%" : "%-").append(widths[c]).append('s');
            }
            String format = pattern.toString();
            writeLine(format, columns.names().toArray(String[]::new));
            for (String[] row : held) writeLine(format, row);
            if (spill != null) {
                spill.close();
                try (BufferedReader rows = Files.newBufferedReader(spillFile, StandardCharsets.UTF_8)) {
                    String line;
                    while ((line = rows.readLine()) != null) {
                        writeLine(format, line.split(String.valueOf(CELL_END), -1));
                    }
                }
            }
        } finally {
            if (spillFile != null) Files.deleteIfExists(spillFile);
        }
    }

    private void writeSpilled(String[] cells) throws IOException {
        spill.write(String.join(String.valueOf(CELL_END), cells));
        spill.write('\n');
    }

    private void writeLine(String format, String[] cells) throws IOException {
        out.line(String.format(Locale.ROOT, format, (Object[]) cells).stripTrailing());
        out.flushFullBlocks();
    }
}
