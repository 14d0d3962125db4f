package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.tools.scananalysis.ScanText.BadLine;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.SplittableRandom;
import org.junit.jupiter.api.Test;

/** The one-pass reading of a line gives what the exact rules give, whenever it takes the line. */
class ScanTextTest {
    @Test
    void theFastPathAgreesWithTheExactRulesOnRandomLines() {
        SplittableRandom random = new SplittableRandom(5);
        String[] pieces = {"1", "23", "-4.5", "+.5", "6.", "7e3", "8E-2", "0", "1e39", "x", "", " ", "  ", "\t", ",",
            ", ", " ,", "#", "# 1,,2", "\u000b", "\f", "\u001c", "\u2003", "\u00e9", "\u00a0", ".", "-", "e", "9".repeat(30)};
        int taken = 0;
        for (int i = 0; i < 300_000; i++) {
            StringBuilder line = new StringBuilder();
            int parts = random.nextInt(12);
            for (int p = 0; p < parts; p++) line.append(pieces[random.nextInt(pieces.length)]);
            String text = line.toString();
            byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
            float[] fast = new float[16];
            int room = random.nextInt(1, 16);
            int count = ScanText.readFast(bytes, 0, bytes.length, fast, 0, room);
            if (count == ScanText.NEEDS_EXACT_RULES) continue;
            taken++;
            List<String> tokens;
            try {
                tokens = ScanText.tokens(text, 1);
                assertEquals(tokens.size(), count, text);
                for (int t = 0; t < count; t++) {
                    assertEquals(Float.floatToRawIntBits(ScanText.number(tokens.get(t), 1, "")),
                            Float.floatToRawIntBits(fast[t]), text);
                }
            } catch (BadLine e) {
                throw new AssertionError("the fast path took a line the exact rules refuse: '" + text + "': "
                        + e.getMessage());
            }
        }
        assertTrue(taken > 50_000, "the fast path took only " + taken + " lines");
    }

    @Test
    void messagesQuoteTokensCutShortAndWithoutControlCharacters() {
        assertEquals("'abc'", ScanText.quote("abc"));
        assertEquals("'" + "y".repeat(40) + "...'", ScanText.quote("y".repeat(41)));
        assertEquals("'a?b?'", ScanText.quote("a\u001bb\n"));
    }
}
