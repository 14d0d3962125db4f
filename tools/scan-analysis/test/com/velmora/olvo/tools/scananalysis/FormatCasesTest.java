package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.tools.scananalysis.ReadScans.Read;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The case corpus of the stored-scan formats (tests/formats/cases, its README gives the format),
 * read through the tool's reading side: each case's input as a file, every scan's samples bit for
 * bit and every failure's message with its file and line, in input order.
 */
class FormatCasesTest {
    @TempDir
    Path dir;

    /** One case: how the input is read, its bytes, and the outcomes expected. */
    record Case(String name, String mode, byte[] input, List<String> expected) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() throws IOException {
        String folder = System.getenv("SCAN_ANALYSIS_FORMAT_CASES");
        assertTrue(folder != null && Files.isDirectory(Path.of(folder)),
                "SCAN_ANALYSIS_FORMAT_CASES must name tests/formats/cases (the CTest test sets it)");
        List<Case> cases = new ArrayList<>();
        try (Stream<Path> files = Files.list(Path.of(folder))) {
            for (Path file : files.filter(f -> f.toString().endsWith(".case")).sorted().toList()) cases.add(parse(file));
        }
        return cases.stream();
    }

    private static Case parse(Path file) throws IOException {
        String mode = null;
        ByteArrayOutputStream input = new ByteArrayOutputStream();
        List<String> expected = new ArrayList<>();
        for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            if (line.isEmpty() || line.startsWith("#")) continue;
            String[] words = line.split(" ", 3);
            switch (words[0]) {
                case "mode" -> mode = words[1];
                case "input" -> {
                    byte[] bytes = unescaped(words.length > 2 ? words[2] : "");
                    for (long i = Long.parseLong(words[1]); i > 0; i--) input.write(bytes);
                }
                case "expect" -> expected.add(words[1].equals("scan") ? "scan " + expandedScan(words[2])
                        : "fail " + words[2]);
                default -> throw new IllegalArgumentException(file + ": a line that is no case line: " + line);
            }
        }
        String name = file.getFileName().toString().replaceFirst("\\.case$", "");
        return new Case(name, mode, input.toByteArray(), expected);
    }

    private static byte[] unescaped(String text) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] utf8 = text.getBytes(StandardCharsets.UTF_8);
        for (int i = 0; i < utf8.length; i++) {
            if (utf8[i] != '\\') {
                bytes.write(utf8[i]);
                continue;
            }
            char escape = (char) utf8[++i];
            switch (escape) {
                case 'n' -> bytes.write('\n');
                case 'r' -> bytes.write('\r');
                case 't' -> bytes.write('\t');
                case '\\' -> bytes.write('\\');
                case 'x' -> {
                    bytes.write(Integer.parseInt(new String(utf8, i + 1, 2, StandardCharsets.US_ASCII), 16));
                    i += 2;
                }
                default -> throw new IllegalArgumentException("unknown escape \\" + escape);
            }
        }
        return bytes.toByteArray();
    }

    /** The items {@code HEX} and {@code HEX*N} as one bit pattern per sample, space-separated. */
    private static String expandedScan(String items) {
        List<String> samples = new ArrayList<>();
        for (String item : items.trim().split("\\s+")) {
            String[] repeated = item.split("\\*");
            int count = repeated.length > 1 ? Integer.parseInt(repeated[1]) : 1;
            for (int i = 0; i < count; i++) samples.add(Integer.toHexString(Integer.parseUnsignedInt(repeated[0], 16)));
        }
        return String.join(" ", samples);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void theToolReadsEachCaseAsTheCorpusSays(Case c) throws IOException {
        String extension = switch (c.mode()) {
            case "npy" -> ".npy";
            case "rows" -> ".csv";
            default -> ".txt";
        };
        Path file = dir.resolve(c.name() + extension);
        try (OutputStream out = Files.newOutputStream(file)) {
            out.write(c.input());
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        List<String> outcomes = new ArrayList<>();
        String prefix = file + ":";
        for (Read read : ReadScans.read(List.of(file.toString()), c.mode().equals("rows"), InputStream.nullInputStream(), 2)) {
            if (read.ok()) {
                List<String> bits = new ArrayList<>();
                for (float sample : read.scan().samples()) bits.add(Integer.toHexString(Float.floatToRawIntBits(sample)));
                outcomes.add("scan " + String.join(" ", bits));
            } else {
                String message = read.failure().message();
                // FILE:LINE: MESSAGE, or FILE: MESSAGE for the input as a whole (line 0).
                String rest = message.startsWith(prefix) ? message.substring(prefix.length()) : null;
                String where = rest != null && rest.matches("\\d+: .*") ? rest.substring(0, rest.indexOf(':')) : "0";
                String text = where.equals("0") ? message.substring(file.toString().length() + 2)
                        : rest.substring(where.length() + 2);
                outcomes.add("fail " + where + " " + text);
            }
        }
        assertEquals(c.expected(), outcomes);
    }
}
