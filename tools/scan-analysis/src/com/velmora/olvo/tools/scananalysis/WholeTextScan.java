package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.tools.scananalysis.ScanText.BadLine;

/** The one scan of a text file without --rows, taken line by line. */
final class WholeTextScan {
    private final float[] samples = new float[ScanGeometry.SAMPLES];
    private int count;
    private long lastLineWithNumber;

    void line(byte[] text, int start, int end, long lineNumber) throws BadLine {
        int read = ScanText.readFast(text, start, end, samples, count, samples.length - count);
        if (read == ScanText.NEEDS_EXACT_RULES) {
            for (String token : ScanText.tokens(ScanText.decode(text, start, end), lineNumber)) {
                if (count == samples.length) {
                    throw new BadLine(lineNumber, "more than " + samples.length + " numbers; a scan file holds exactly "
                            + samples.length + " (use --rows for a file with one scan per row)");
                }
                samples[count++] = ScanText.number(token, lineNumber, ScanText.WHOLE_EXPECTATION);
                lastLineWithNumber = lineNumber;
            }
        } else if (read > 0) {
            count += read;
            lastLineWithNumber = lineNumber;
        }
    }

    boolean empty() {
        return count == 0;
    }

    /** The samples once every line is taken; call only when not {@link #empty}. */
    float[] samples() throws BadLine {
        if (count < samples.length) {
            throw new BadLine(lastLineWithNumber, "the numbers end after " + count + "; expected " + samples.length);
        }
        return samples;
    }
}
