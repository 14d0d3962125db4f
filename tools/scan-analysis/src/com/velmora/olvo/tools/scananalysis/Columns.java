package com.velmora.olvo.tools.scananalysis;

import java.util.ArrayList;
import java.util.List;

/**
 * The columns of a command's output. Rows are arrays of cells already written as text, one per
 * column, made by the cell functions here; the kind of a column says how each format shows it.
 */
record Columns(List<String> names, List<Kind> kinds) {
    enum Kind { TEXT, INTEGER, BOOLEAN, FLOAT }

    Columns {
        if (names.size() != kinds.size()) {
            throw new IllegalArgumentException(names.size() + " column names for " + kinds.size() + " kinds");
        }
        names = List.copyOf(names);
        kinds = List.copyOf(kinds);
    }

    /** Columns from name, kind, name, kind, … */
    static Columns of(Object... nameThenKind) {
        List<String> names = new ArrayList<>();
        List<Kind> kinds = new ArrayList<>();
        for (int i = 0; i + 1 < nameThenKind.length; i += 2) {
            names.add((String) nameThenKind[i]);
            kinds.add((Kind) nameThenKind[i + 1]);
        }
        if (nameThenKind.length % 2 != 0) throw new IllegalArgumentException("a column name without its kind");
        return new Columns(names, kinds);
    }

    int size() {
        return names.size();
    }

    boolean numeric(int column) {
        return kinds.get(column) == Kind.INTEGER || kinds.get(column) == Kind.FLOAT;
    }

    /**
     * A float as the shortest decimal that reads back as the same float, without an exponent and
     * with at least one decimal, so that every format carries the library's exact value and a float
     * never looks like an integer.
     */
    static String text(float value) {
        if (Float.isNaN(value) || Float.isInfinite(value)) return Float.toString(value);
        if (value == 0) return "0.0";
        String plain = ShortestDecimal.of(value).toPlainString();
        return plain.indexOf('.') < 0 ? plain + ".0" : plain;
    }

    /** Whether a FLOAT cell holds a value JSON cannot write (NaN or an infinity). */
    static boolean notFinite(String floatText) {
        return floatText.equals("NaN") || floatText.endsWith("Infinity");
    }
}
