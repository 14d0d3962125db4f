package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.util.List;
import org.apache.commons.csv.CSVFormat;

/** CSV with a header line, fields quoted where they need it. */
final class CsvRows implements RowWriter {
    private static final CSVFormat FORMAT = CSVFormat.Builder.create(CSVFormat.DEFAULT)
            .setRecordSeparator(System.lineSeparator()).build();

    private final OutputText out;

    CsvRows(Columns columns, OutputText out) throws IOException {
        this.out = out;
        FORMAT.printRecord(out, columns.names().toArray());
    }

    @Override
    public String render(List<String[]> rows) {
        StringBuilder text = new StringBuilder(64 * rows.size());
        try {
            for (String[] row : rows) FORMAT.printRecord(text, (Object[]) row);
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
}
