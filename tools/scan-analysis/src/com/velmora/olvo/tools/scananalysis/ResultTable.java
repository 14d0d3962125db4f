package com.velmora.olvo.tools.scananalysis;

import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/** Named columns and rows of String, Integer, Boolean or Float cells, written by {@link OutputFormat}. */
final class ResultTable {
    private final List<String> columns;
    private final List<Object[]> rows = new ArrayList<>();

    ResultTable(String... columns) {
        this.columns = List.of(columns);
    }

    void add(Object... cells) {
        if (cells.length != columns.size()) {
            throw new IllegalArgumentException(cells.length + " cells for " + columns.size() + " columns");
        }
        for (Object cell : cells) {
            if (!(cell instanceof String || cell instanceof Integer || cell instanceof Boolean || cell instanceof Float)) {
                throw new IllegalArgumentException("cell of type " + (cell == null ? "null" : cell.getClass()));
            }
        }
        rows.add(cells.clone());
    }

    List<String> columns() {
        return columns;
    }

    List<Object[]> rows() {
        return Collections.unmodifiableList(rows);
    }

    /**
     * A cell as text. A float is written as the shortest decimal that reads back as the same
     * float, without an exponent and with at least one decimal, so that every format carries the
     * library's exact value and a float never looks like an integer.
     */
    static String text(Object cell) {
        if (cell instanceof Float f) {
            if (f.isNaN() || f.isInfinite()) return f.toString();
            String plain = new BigDecimal(Float.toString(f)).toPlainString();
            return plain.indexOf('.') < 0 ? plain + ".0" : plain;
        }
        return cell.toString();
    }

    static boolean isNumber(Object cell) {
        return cell instanceof Integer || cell instanceof Float;
    }
}
