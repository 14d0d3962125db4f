package com.velmora.olvo.tools.scananalysis;

import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.IntStream;

/**
 * The columns of a command's output. Rows are arrays of cells already written as text, one per
 * column, made by the cell functions here; the kind of a column says how each format shows it.
 */
record Columns(List<String> names, List<Kind> kinds) {
    enum Kind { TEXT, INTEGER, BOOLEAN, FLOAT }

    // Display indices, window centres, gain codes: the integers of the rows.
    private static final String[] SMALL_INTEGERS = IntStream.range(0, 1024).mapToObj(Integer::toString)
            .toArray(String[]::new);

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
        if (value == 0) return "0.0";
        // Most areas are whole or halves, written here without the search for a shorter decimal.
        String exact = ShortestDecimal.plainIfExact(value);
        return exact != null ? exact : shortestText(value);
    }

    /** {@link #text} through the shortest decimal, for any float. */
    static String shortestText(float value) {
        String shortest = ShortestDecimal.string(value);
        if (Float.isNaN(value) || Float.isInfinite(value)) return shortest;
        // Without an exponent the shortest form is already plain (BigDecimal drops only the sign of -0.0).
        if (shortest.indexOf('E') < 0) return value == 0 ? "0.0" : shortest;
        String plain = new BigDecimal(shortest).toPlainString();
        return plain.indexOf('.') < 0 ? plain + ".0" : plain;
    }

    /** An integer's decimal; the small ones, which most cells hold, made once. */
    static String integer(int value) {
        return value >= 0 && value < SMALL_INTEGERS.length ? SMALL_INTEGERS[value] : Integer.toString(value);
    }

    /** Whether a FLOAT cell holds a value JSON cannot write (NaN or an infinity). */
    static boolean notFinite(String floatText) {
        return floatText.equals("NaN") || floatText.endsWith("Infinity");
    }
}
