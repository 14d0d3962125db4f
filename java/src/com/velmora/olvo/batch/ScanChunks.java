package com.velmora.olvo.batch;

/**
 * What the readers of stored scans ({@link ScanRows}, {@link ScanFile}) do with the scans they read
 * ({@link Task}), and what a part of a file gave ({@link Chunk}). Made for the scan-analysis tool.
 */
public final class ScanChunks {
    private ScanChunks() {}

    /** What a reader does with the scans it reads. */
    public static final class Task {
        /** Keeps the samples ({@link Chunk#samples}) and analyses nothing. */
        public static final Task SAMPLES = new Task(0, 0, 0, 0);
        /** Analyses each scan ({@link Chunk#analyses}). */
        public static final Task ANALYSE = new Task(1, 0, 0, 0);

        final int kind;
        final int gain;
        final int threshold;
        final int target;

        private Task(int kind, int gain, int threshold, int target) {
            this.kind = kind;
            this.gain = gain;
            this.threshold = threshold;
            this.target = target;
        }

        /** Gain advice for every scan ({@link Chunk#advices}), {@code tScan} choosing the T variant over F. */
        public static Task advise(boolean tScan, int scanGain, int signalThreshold, int targetSignal) {
            return new Task(tScan ? 3 : 2, scanGain, signalThreshold, targetSignal);
        }
    }

    /**
     * What one part of a file gave: its scans in order, with the results of the task, and the lines
     * refused. The results' arrays are those of the {@link ScanRows.Buffers} it was read into, and
     * may hold more scans than {@link #lines}.
     */
    public static final class Chunk {
        /** Each scan's line (or row, for .npy), counted from 1; 0 for the one scan of a whole file. */
        public final long[] lines;
        /** With {@link Task#SAMPLES}: scan i's samples at {@code [1200 i, 1200 i + 1200)}; else null. */
        public final float[] samples;
        /** With {@link Task#ANALYSE}, else null. */
        public final ScanBatch.Analyses analyses;
        /** With {@link Task#advise}, else null. */
        public final ScanBatch.Advices advices;
        /** Each refused line, in order; 0 for a refusal of the whole input. */
        public final long[] failureLines;
        /** Why each was refused, without the file and line. */
        public final String[] failureMessages;

        Chunk(long[] lines, float[] samples, ScanBatch.Analyses analyses, ScanBatch.Advices advices, long[] failureLines,
              String[] failureMessages) {
            this.lines = lines;
            this.samples = samples;
            this.analyses = analyses;
            this.advices = advices;
            this.failureLines = failureLines;
            this.failureMessages = failureMessages;
        }
    }
}
