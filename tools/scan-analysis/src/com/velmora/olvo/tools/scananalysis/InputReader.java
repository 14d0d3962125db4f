package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.batch.ScanRows;
import com.velmora.olvo.tools.scananalysis.LineChunks.Lines;
import java.io.ByteArrayInputStream;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.SequenceInputStream;
import java.nio.ByteBuffer;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.List;
import java.util.Locale;
import java.util.Queue;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;

/**
 * The reading side of a batch: opens each input in turn and cuts it into tasks for the workers.
 * A named file of rows (--rows; a regular file, a FIFO or a device) is read, numbered, parsed and
 * analysed by the native row reader ({@link ScanRows}) on {@code threads} threads; its results come
 * here in order, in reused buffers, and each task only makes the outcomes of one part of them.
 * Rows from standard input become chunks of lines and a {@code .npy} file blocks of rows, each
 * parsed and analysed on a worker in one native call ({@link ScanChunks}). A text scan file fits one chunk and is parsed on a worker too; a larger
 * one (it can only be mostly comments or blank lines) is parsed here as it is read. {@code -} is
 * standard input. Every problem becomes a failure naming the file and the line, so one bad input
 * never stops the others.
 */
final class InputReader implements Pipeline.Reader {
    static final String STDIN = "-";
    static final int CHUNK_BYTES = 256 * 1024;
    static final String UNENCODABLE = "the name cannot be encoded in the locale's character set ("
            + System.getProperty("sun.jnu.encoding") + "); use a UTF-8 locale, such as LANG=C.UTF-8";
    private static final byte[] NO_BYTES = {};
    // A part of a file of rows: the most scans and failures one task makes the outcomes of.
    static final int SCANS_PER_PART = 256;
    static final int FAILURES_PER_PART = 4096;
    static final int FAILURE_TEXT_BYTES = 256 * 1024;

    private final List<String> inputs;
    private final boolean rows;
    private final InputStream stdin;
    private final Progress progress;
    private final ScanOutcome.Work work;
    private final int threads;
    // The native row reader's buffers that no task holds: one per task in flight at most.
    private final BlockingQueue<ScanRows.Buffers> freeBuffers;
    private int buffersMade;
    // The inputs are read one after another, all through this buffer.
    private final ByteBuffer buffer = FileBytes.buffer();

    InputReader(List<String> inputs, boolean rows, InputStream stdin, Progress progress, ScanOutcome.Work work) {
        this(inputs, rows, stdin, progress, work, Math.min(8, Runtime.getRuntime().availableProcessors()));
    }

    /** {@code threads}: those that parse and analyse a file of rows. */
    InputReader(List<String> inputs, boolean rows, InputStream stdin, Progress progress, ScanOutcome.Work work,
                int threads) {
        if (threads < 1) throw new IllegalArgumentException("threads must be at least 1, not " + threads);
        this.inputs = List.copyOf(inputs);
        this.rows = rows;
        this.stdin = stdin;
        this.progress = progress;
        this.work = work;
        this.threads = threads;
        freeBuffers = new ArrayBlockingQueue<>(buffersAtMost(threads));
    }

    private static int buffersAtMost(int threads) {
        return Math.min(threads, 32) + 2;
    }

    /** Whether an input is read as a NumPy file. */
    static boolean isNpy(String input) {
        return !input.equals(STDIN) && input.toLowerCase(Locale.ROOT).endsWith(".npy");
    }

    /** The file name without folders and without its last extension. */
    static String stemOf(String path) {
        Path name = Path.of(path).getFileName();
        String text = name == null ? path : name.toString();
        int dot = text.lastIndexOf('.');
        return dot > 0 ? text.substring(0, dot) : text;
    }

    @Override
    public void readAll(Pipeline.Tasks tasks) throws InterruptedException {
        for (String input : inputs) {
            progress.inputStarted(input.equals(STDIN) ? "<stdin>" : input);
            tasks.endOfInput(read(input, tasks));
            progress.inputRead();
        }
    }

    /** Reads one input; returns the failure to report if it gave no scan at all (null: it always gives one). */
    private Failure read(String argument, Pipeline.Tasks tasks) throws InterruptedException {
        boolean isStdin = argument.equals(STDIN);
        String label = isStdin ? "<stdin>" : argument;
        try (InputStream in = open(argument)) {
            String stem = isStdin ? "stdin" : stemOf(argument);
            long size = isStdin || !Files.isRegularFile(Path.of(argument)) ? -1 : Files.size(Path.of(argument));
            if (isNpy(argument)) return readNpy(in, size, label, stem, tasks);
            // A regular file is opened here too, for the messages of a file that cannot be opened, and
            // read there alone. A FIFO or a device is read through this one descriptor: a second open
            // could miss a writer that has come and gone, and then wait for it for good.
            if (rows && size >= 0) return readFileRows(Path.of(argument), label, stem, tasks);
            if (rows) return readStreamRows(in, label, stem, tasks);
            readWhole(in, size, label, stem, tasks);
        } catch (IOException e) {
            tasks.add(0, () -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + describe(e)))));
        } catch (InvalidPathException e) {
            tasks.add(0, () -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + UNENCODABLE))));
        }
        return null;
    }

    private InputStream open(String argument) throws IOException {
        if (argument.equals(STDIN)) {
            // Standard input belongs to the caller: reading it must not close it.
            return new FilterInputStream(stdin) {
                @Override
                public void close() {}
            };
        }
        Path path = Path.of(argument);
        if (Files.isDirectory(path)) throw new IOException("is a directory, not a scan file");
        return new FileBytes(path, buffer);
    }

    private static int chunkBytes(long size) {
        return size < 0 ? CHUNK_BYTES : (int) Math.min(CHUNK_BYTES, size + 1);
    }

    /** Rows of a stream (standard input, a FIFO, a device), fed by a thread of its own to the native row reader. */
    private Failure readStreamRows(InputStream in, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        try (ScanRows reader = ScanRows.openStream(work.task(), threads)) {
            AtomicReference<IOException> failed = new AtomicReference<>();
            Thread feeder = new Thread(() -> feed(in, reader, failed), "scan-analysis stream");
            feeder.setDaemon(true);  // blocked in a read for good when the rows are no longer wanted
            feeder.start();
            Failure ifNoRows = readRows(reader, label, stem, tasks);
            if (failed.get() != null) throw failed.get();
            return ifNoRows;
        }
    }

    /** Hands {@code in} to {@code reader} block by block, then its end; a failed read ends it too. */
    private static void feed(InputStream in, ScanRows reader, AtomicReference<IOException> failed) {
        byte[] block = new byte[CHUNK_BYTES];
        try {
            for (int n = in.read(block); n >= 0; n = in.read(block)) {
                if (!reader.feed(block, n)) return;
            }
        } catch (IOException e) {
            failed.set(e);
        }
        reader.feed(block, -1);
    }

    /** A regular file of rows, opened and read by the native row reader. */
    private Failure readFileRows(Path path, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        try (ScanRows reader = ScanRows.open(path, work.task(), threads)) {
            return readRows(reader, label, stem, tasks);
        }
    }

    /** The rows {@code reader} gives, each part's outcomes made by a task. */
    private Failure readRows(ScanRows reader, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        progress.reading(reader::bytesRead);
        while (true) {
            ScanRows.Buffers buffers = freeBuffer();
            ScanChunks.Chunk part;
            try {
                part = reader.next(buffers);
            } catch (RuntimeException | LinkageError e) {
                freeBuffers.add(buffers);
                // The library reports its own failures as RuntimeException, a broken contract as a LinkageError.
                tasks.add(0, () -> List.of(ScanOutcome.failed(Failure.failed(label + ": the analysis failed: " + e))));
                return null;
            } catch (IOException | InterruptedException e) {
                freeBuffers.add(buffers);
                throw e;
            }
            if (part == null) {
                freeBuffers.add(buffers);
                break;
            }
            // The buffers go back once the part's outcomes are made: they hold text, not the arrays.
            tasks.add(0, () -> {
                try {
                    return TaskOutcomes.of(work, part, label, stem);
                } finally {
                    freeBuffers.add(buffers);
                }
            });
        }
        return Failure.badInput(label + ": " + ScanRows.NO_ROWS_MESSAGE);
    }

    /** Buffers no task holds; made while fewer than the most are. */
    private ScanRows.Buffers freeBuffer() throws InterruptedException {
        ScanRows.Buffers free = freeBuffers.poll();
        if (free != null) return free;
        if (buffersMade < buffersAtMost(threads)) {
            buffersMade++;
            return ScanRows.Buffers.allocate(work.task(), SCANS_PER_PART, FAILURES_PER_PART, FAILURE_TEXT_BYTES);
        }
        return freeBuffers.take();
    }

    private void readWhole(InputStream in, long size, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        LineChunks chunks = new LineChunks(in, chunkBytes(size));
        progress.reading(chunks::bytesRead);
        Queue<Lines> read = new ArrayDeque<>();
        Lines first = chunks.next();
        if (first != null) read.add(first);
        if (first != null && !first.overlong()) {
            Lines second = chunks.next();
            if (second == null) {
                tasks.add(first.bytes().length, () -> TaskOutcomes.of(work, task -> new ScanChunks.WholeText().add(
                        first.bytes(), first.length(), first.firstLine(), false, true, task), label, stem));
                return;
            }
            read.add(second);
        }
        // More than a chunk (or none): parsed here, as read, so that only one chunk is held.
        ScanChunks.WholeText scan = new ScanChunks.WholeText();
        for (Lines lines = read.poll(); lines != null; lines = read.isEmpty() ? chunks.next() : read.poll()) {
            ScanChunks.Chunk refused = scan.add(lines.bytes(), lines.length(), lines.firstLine(), lines.overlong(),
                    false, work.task());
            if (refused != null) {
                tasks.add(0, () -> TaskOutcomes.of(work, refused, label, stem));
                return;
            }
        }
        tasks.add(0, () -> TaskOutcomes.of(work, task -> scan.add(NO_BYTES, 0, 1, false, true, task), label, stem));
    }

    private Failure readNpy(InputStream in, long size, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        byte[] prefix = in.readNBytes(size < 0 ? ScanGeometry.NPY_HEADER_READ_BYTES
                : (int) Math.min(ScanGeometry.NPY_HEADER_READ_BYTES, size));
        ScanChunks.NpyHeader header = ScanChunks.npyHeader(prefix, prefix.length, size);
        if (header.problem != null) {
            tasks.add(0, () -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + header.problem))));
            return null;
        }
        // The values read with the header come first.
        InputStream values = new SequenceInputStream(new ByteArrayInputStream(prefix, (int) header.dataOffset,
                prefix.length - (int) header.dataOffset), in);
        AtomicLong consumed = new AtomicLong(header.dataOffset);
        progress.reading(consumed::get);
        int scanBytes = ScanGeometry.SAMPLES * (header.doubles ? Double.BYTES : Float.BYTES);
        long scans = header.rows < 0 ? 1 : header.rows;
        int perTask = Math.max(1, CHUNK_BYTES / scanBytes);
        boolean cut = false;
        for (long row = 1; row <= scans && !cut; row += perTask) {
            int wanted = (int) Math.min(perTask, scans - row + 1);
            // Read straight into the block (readNBytes(int) would gather it in small buffers first).
            byte[] raw = new byte[wanted * scanBytes];
            int length = values.readNBytes(raw, 0, raw.length);
            consumed.addAndGet(length);
            int complete = length / scanBytes;
            long firstRow = header.rows < 0 ? 0 : row;
            if (complete > 0) {
                tasks.add(length, () -> TaskOutcomes.of(work, task -> ScanChunks.npyRows(raw, complete * scanBytes,
                        header.doubles, firstRow, task), label, stem));
            }
            cut = complete < wanted;
        }
        if (size < 0 || cut) {
            // A stream's size is known at its end (as is that of a file cut short while read): its
            // bytes are refused, after the rows they held, as those of a file of that size.
            long total = consumed.get() + values.transferTo(OutputStream.nullOutputStream());
            String problem = ScanChunks.npyHeader(prefix, prefix.length, total).problem;
            if (problem != null) {
                tasks.add(0, () -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + problem))));
            }
        }
        // Every row read gave a scan, and a file without rows was refused above.
        return null;
    }

    private static String describe(IOException e) {
        if (e instanceof NoSuchFileException) return "no such file";
        if (e instanceof AccessDeniedException) return "permission denied";
        return e.getMessage() == null ? e.toString() : e.getMessage();
    }
}
