package com.velmora.olvo.tools.scananalysis;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Pattern;

/**
 * The text form of scans, line by line: numbers separated by white space or commas, {@code #}
 * starting a comment. A comma with nothing but white space since the previous comma (or the line
 * start) is an empty value, most likely a lost sample; a comma closing the line is a separator
 * like a new line.
 *
 * <p>{@link #readFast} takes the common lines (ASCII separators and valid numbers) in one pass
 * over their bytes. Any other line goes through {@link #tokens} and {@link #number}, which decode
 * it and apply the rules exactly, messages included; they also decide every line with an error.
 */
final class ScanText {
    static final String WHOLE_EXPECTATION = "expected " + ScanGeometry.SAMPLES
            + " numbers separated by white space, commas or new lines";
    static final String ROW_EXPECTATION = "expected " + ScanGeometry.SAMPLES
            + " numbers per row, separated by commas or white space";
    /** Returned by {@link #readFast} for a line that needs the exact rules. */
    static final int NEEDS_EXACT_RULES = -1;

    private static final Pattern BLANKS = Pattern.compile("\\s+");

    private ScanText() {}

    /**
     * The numbers of {@code line[start, end)} written to {@code out[from, from + room)}, and their
     * count; or {@link #NEEDS_EXACT_RULES} when the line holds anything else (another character, an
     * empty value, a bad or out-of-range number) or more than {@code room} numbers.
     */
    static int readFast(byte[] line, int start, int end, float[] out, int from, int room) {
        int count = 0;
        boolean numberSinceComma = false;
        int i = start;
        while (i < end) {
            byte c = line[i];
            if (c == ' ' || c == ',' || c == '\t' || c == 0x0B || c == '\f') {
                if (c == ',') {
                    if (!numberSinceComma) return NEEDS_EXACT_RULES;
                    numberSinceComma = false;
                }
                i++;
            } else if (c == '#') {
                break;
            } else {
                long read = NumberReader.readPrefix(line, i, end);
                if (read == NumberReader.NOT_A_NUMBER || count == room) return NEEDS_EXACT_RULES;
                i = NumberReader.stop(read);
                if (i < end && !isSeparator(line[i])) return NEEDS_EXACT_RULES;
                float value = Float.intBitsToFloat((int) read);
                if (Float.isInfinite(value)) return NEEDS_EXACT_RULES;
                out[from + count++] = value;
                numberSinceComma = true;
            }
        }
        return count;
    }

    /** The scan on one line of a file of rows, or null for a line without numbers. */
    static float[] row(byte[] line, int start, int end, long lineNumber) throws BadLine {
        float[] samples = new float[ScanGeometry.SAMPLES];
        int count = readFast(line, start, end, samples, 0, samples.length);
        if (count == NEEDS_EXACT_RULES) {
            List<String> tokens = tokens(decode(line, start, end), lineNumber);
            count = tokens.size();
            if (count == samples.length) {
                for (int i = 0; i < count; i++) samples[i] = number(tokens.get(i), lineNumber, ROW_EXPECTATION);
            }
        }
        if (count == 0) return null;
        if (count != samples.length) {
            throw new BadLine(lineNumber, "this row holds " + count + " numbers; expected " + samples.length);
        }
        return samples;
    }

    /** A line as text, for the exact rules; bytes that are not UTF-8 become U+FFFD. */
    static String decode(byte[] line, int start, int end) {
        return new String(line, start, end - start, StandardCharsets.UTF_8);
    }

    /** The number tokens of one line, its comment removed. */
    static List<String> tokens(String line, long lineNumber) throws BadLine {
        int hash = line.indexOf('#');
        String content = hash < 0 ? line : line.substring(0, hash);
        String[] fields = content.split(",", -1);
        List<String> tokens = new ArrayList<>();
        for (int i = 0; i < fields.length; i++) {
            String field = fields[i].strip();
            if (field.isEmpty()) {
                if (i < fields.length - 1) throw new BadLine(lineNumber, "a comma without a number before it");
                continue;
            }
            for (String token : BLANKS.split(field)) tokens.add(token);
        }
        return tokens;
    }

    static float number(String token, long lineNumber, String expected) throws BadLine {
        long bits = NumberReader.read(token);
        if (bits == NumberReader.NOT_A_NUMBER) {
            throw new BadLine(lineNumber, quote(token) + " is not a number; " + expected);
        }
        float value = Float.intBitsToFloat((int) bits);
        if (Float.isInfinite(value)) {
            throw new BadLine(lineNumber, quote(token) + " is beyond the range of a sample (about 3.4e38)");
        }
        return value;
    }

    /** A token as messages show it: quoted, cut after 40 characters, control characters as '?'. */
    static String quote(String token) {
        return "'" + Printable.of(token.length() > 40 ? token.substring(0, 40) + "..." : token) + "'";
    }

    private static boolean isSeparator(byte c) {
        return c == ' ' || c == ',' || c == '\t' || c == 0x0B || c == '\f' || c == '#';
    }

    /** A problem on one line; the file and line are put before the message by the caller. */
    static final class BadLine extends Exception {
        private static final long serialVersionUID = 1L;
        final long line;

        BadLine(long line, String message) {
            super(message);
            this.line = line;
        }
    }
}
