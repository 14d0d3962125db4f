package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.BufferedReader;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.SplittableRandom;
import org.junit.jupiter.api.Test;

/** The chunks of lines against BufferedReader's lines, and the count of line ends against a plain loop. */
class LineChunksTest {
    static List<String> linesOf(byte[] content, int chunkBytes, int readSize) throws IOException {
        InputStream in = new ByteArrayInputStream(content) {
            @Override
            public synchronized int read(byte[] buffer, int offset, int length) {
                return super.read(buffer, offset, Math.min(length, readSize));
            }
        };
        LineChunks chunks = new LineChunks(in, chunkBytes);
        List<String> lines = new ArrayList<>();
        long expectedLine = 1;
        for (LineChunks.Lines chunk = chunks.next(); chunk != null; chunk = chunks.next()) {
            assertEquals(expectedLine, chunk.firstLine());
            for (int start = 0; start < chunk.length(); expectedLine++) {
                int end = lineEnd(chunk.bytes(), start, chunk.length());
                lines.add(new String(chunk.bytes(), start, end - start, StandardCharsets.ISO_8859_1));
                start = nextLineStart(chunk.bytes(), end, chunk.length());
            }
        }
        return lines;
    }

    @Test
    void chunksHoldTheLinesBufferedReaderReads() throws IOException {
        SplittableRandom random = new SplittableRandom(17);
        byte[] alphabet = {'\n', '\r', 'a', 'b', ',', ' '};
        for (int i = 0; i < 3_000; i++) {
            byte[] content = new byte[random.nextInt(120)];
            for (int b = 0; b < content.length; b++) content[b] = alphabet[random.nextInt(alphabet.length)];
            List<String> expected = new ArrayList<>();
            BufferedReader reader = new BufferedReader(new InputStreamReader(new ByteArrayInputStream(content),
                    StandardCharsets.ISO_8859_1));
            for (String line; (line = reader.readLine()) != null; ) expected.add(line);
            assertEquals(expected, linesOf(content, random.nextInt(1, 20), random.nextInt(1, 9)),
                    new String(content, StandardCharsets.ISO_8859_1).replace("\r", "\\r").replace("\n", "\\n"));
        }
    }

    @Test
    void countLinesCountsEveryLineEndAndALastLineWithoutOne() {
        SplittableRandom random = new SplittableRandom(19);
        byte[] alphabet = {'\n', '\r', 'a', 0x0E, 0x0D - 1, (byte) 0x8D, (byte) 0x8A};
        for (int i = 0; i < 200_000; i++) {
            byte[] bytes = new byte[random.nextInt(40)];
            for (int b = 0; b < bytes.length; b++) bytes[b] = alphabet[random.nextInt(alphabet.length)];
            long lines = 0;
            for (int b = 0; b < bytes.length; b++) {
                if (bytes[b] == '\n' || (bytes[b] == '\r' && (b + 1 == bytes.length || bytes[b + 1] != '\n'))) lines++;
            }
            if (bytes.length > 0 && bytes[bytes.length - 1] != '\n' && bytes[bytes.length - 1] != '\r') lines++;
            assertEquals(lines, LineChunks.countLines(bytes, bytes.length));
        }
    }

    /** The end of the line starting at {@code from}: the index of its terminator, or {@code limit}. */
    private static int lineEnd(byte[] bytes, int from, int limit) {
        int i = from;
        while (i < limit && bytes[i] != '\n' && bytes[i] != '\r') i++;
        return i;
    }

    /** Where the line after the one ending at {@code end} starts. */
    private static int nextLineStart(byte[] bytes, int end, int limit) {
        if (end >= limit) return limit;
        return bytes[end] == '\r' && end + 1 < limit && bytes[end + 1] == '\n' ? end + 2 : end + 1;
    }
}
