package com.velmora.olvo.tools.scananalysis;

import java.io.BufferedReader;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Pattern;

/**
 * Reads scans from text: a file holding one scan of {@link #SAMPLES} numbers separated by white
 * space, commas or new lines, or with {@code rows} a file holding one scan per line. {@code #}
 * starts a comment up to the end of the line. {@code -} stands for standard input.
 *
 * <p>Every problem becomes a {@link Failure} naming the file and the line, so one bad input never
 * stops the others.
 */
final class ScanReader {
    static final int SAMPLES = 1200;
    static final String STDIN = "-";

    // Plain decimal numbers only: Float.parseFloat would also take "NaN", "Infinity", "1f" or hex.
    private static final Pattern NUMBER = Pattern.compile("[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?");
    private static final Pattern BLANKS = Pattern.compile("\\s+");

    private final boolean rows;
    private final InputStream stdin;

    ScanReader(boolean rows, InputStream stdin) {
        this.rows = rows;
        this.stdin = stdin;
    }

    /** The scans of one input in file order; never throws. */
    List<Outcome<Scan>> read(String argument) {
        boolean isStdin = argument.equals(STDIN);
        String label = isStdin ? "<stdin>" : argument;
        String stem = isStdin ? "stdin" : stemOf(argument);
        try (BufferedReader in = open(argument)) {
            return rows ? readRows(in, label, stem) : List.of(readWhole(in, label, stem));
        } catch (IOException e) {
            return List.of(Outcome.failed(Failure.badInput(label + ": " + describe(e))));
        } catch (BadLine e) {
            return List.of(Outcome.failed(Failure.badInput(label + ":" + e.line + ": " + e.getMessage())));
        }
    }

    /** The file name without folders and without its last extension. */
    static String stemOf(String path) {
        Path name = Path.of(path).getFileName();
        String text = name == null ? path : name.toString();
        int dot = text.lastIndexOf('.');
        return dot > 0 ? text.substring(0, dot) : text;
    }

    private BufferedReader open(String argument) throws IOException {
        if (argument.equals(STDIN)) {
            // Standard input belongs to the caller: reading it must not close it.
            InputStream unclosed = new FilterInputStream(stdin) {
                @Override
                public void close() {}
            };
            return new BufferedReader(new InputStreamReader(unclosed, StandardCharsets.UTF_8));
        }
        Path path = Path.of(argument);
        if (Files.isDirectory(path)) throw new IOException("is a directory, not a scan file");
        // Undecodable bytes become U+FFFD and then fail as "not a number" with their line.
        return new BufferedReader(new InputStreamReader(Files.newInputStream(path), StandardCharsets.UTF_8));
    }

    private static Outcome<Scan> readWhole(BufferedReader in, String label, String stem)
            throws IOException, BadLine {
        float[] samples = new float[SAMPLES];
        int count = 0;
        int lineNumber = 0;
        int lastLineWithNumber = 0;
        String line;
        while ((line = in.readLine()) != null) {
            lineNumber++;
            for (String token : tokens(line, lineNumber)) {
                if (count == SAMPLES) {
                    throw new BadLine(lineNumber, "more than " + SAMPLES + " numbers; a scan file holds exactly "
                            + SAMPLES + " (use --rows for a file with one scan per row)");
                }
                samples[count++] = parse(token, lineNumber, "expected " + SAMPLES
                        + " numbers separated by white space, commas or new lines");
                lastLineWithNumber = lineNumber;
            }
        }
        if (count == 0) {
            return Outcome.failed(Failure.badInput(label + ": no numbers; expected " + SAMPLES
                    + " separated by white space, commas or new lines"));
        }
        if (count < SAMPLES) {
            throw new BadLine(lastLineWithNumber, "the numbers end after " + count + "; expected " + SAMPLES);
        }
        return Outcome.of(new Scan(label, stem, samples));
    }

    private static List<Outcome<Scan>> readRows(BufferedReader in, String label, String stem) throws IOException {
        List<Outcome<Scan>> scans = new ArrayList<>();
        int lineNumber = 0;
        String line;
        while ((line = in.readLine()) != null) {
            lineNumber++;
            try {
                List<String> tokens = tokens(line, lineNumber);
                if (tokens.isEmpty()) continue;
                if (tokens.size() != SAMPLES) {
                    throw new BadLine(lineNumber, "this row holds " + tokens.size() + " numbers; expected " + SAMPLES);
                }
                float[] samples = new float[SAMPLES];
                for (int i = 0; i < SAMPLES; i++) {
                    samples[i] = parse(tokens.get(i), lineNumber, "expected " + SAMPLES
                            + " numbers per row, separated by commas or white space");
                }
                scans.add(Outcome.of(new Scan(label + ":" + lineNumber, stem + "-" + lineNumber, samples)));
            } catch (BadLine e) {
                scans.add(Outcome.failed(Failure.badInput(label + ":" + e.line + ": " + e.getMessage())));
            }
        }
        if (scans.isEmpty()) {
            scans.add(Outcome.failed(Failure.badInput(label + ": no rows; expected one scan of " + SAMPLES
                    + " numbers per row")));
        }
        return scans;
    }

    /**
     * The number tokens of one line, its comment removed. A comma with nothing but white space
     * since the previous comma (or the line start) is an empty value, most likely a lost sample; a
     * comma closing the line is a separator like a new line.
     */
    private static List<String> tokens(String line, int lineNumber) throws BadLine {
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

    private static float parse(String token, int lineNumber, String expected) throws BadLine {
        if (!NUMBER.matcher(token).matches()) {
            throw new BadLine(lineNumber, quote(token) + " is not a number; " + expected);
        }
        float value = Float.parseFloat(token);
        if (Float.isInfinite(value)) {
            throw new BadLine(lineNumber, quote(token) + " is beyond the range of a sample (about 3.4e38)");
        }
        return value;
    }

    private static String quote(String token) {
        String shown = token.length() > 40 ? token.substring(0, 40) + "..." : token;
        StringBuilder out = new StringBuilder("'");
        shown.codePoints().forEach(c -> out.appendCodePoint(Character.isISOControl(c) ? '?' : c));
        return out.append('\'').toString();
    }

    private static String describe(IOException e) {
        if (e instanceof NoSuchFileException) return "no such file";
        if (e instanceof AccessDeniedException) return "permission denied";
        return e.getMessage() == null ? e.toString() : e.getMessage();
    }

    /** A problem on one line; the line is added to the message by the caller. */
    private static final class BadLine extends Exception {
        private static final long serialVersionUID = 1L;
        final int line;

        BadLine(int line, String message) {
            super(message);
            this.line = line;
        }
    }
}
