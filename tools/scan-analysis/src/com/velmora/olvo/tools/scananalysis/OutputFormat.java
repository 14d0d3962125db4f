package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;

/** How the rows of a run are written to standard output. */
enum OutputFormat {
    /** Aligned columns for reading. */
    TABLE,
    /** Comma-separated values with a header line. */
    CSV,
    /** A JSON array of objects, one per row. */
    JSON;

    RowWriter open(Columns columns, OutputText out) throws IOException {
        return switch (this) {
            case TABLE -> new TableRows(columns, out);
            case CSV -> new CsvRows(columns, out);
            case JSON -> new JsonRows(columns, out);
        };
    }
}
