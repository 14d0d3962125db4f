package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanChunks;
import com.velmora.olvo.batch.ScanFile;
import com.velmora.olvo.batch.ScanRows;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.List;
import java.util.Locale;
import java.util.Queue;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;

/**
 * The reading side of a batch: opens each input in turn and cuts it into tasks for the workers.
 * Every input is read by the core's native reader: a named file of rows (--rows) or a {@code .npy}
 * file (a regular file, a FIFO or a device) is read, numbered, parsed and analysed by the native
 * row reader ({@link ScanRows}) on {@code threads} threads; its results come here in order, in
 * reused buffers, and each task only makes the outcomes of one part of them. A text scan file is
 * read by name, parsed and analysed by {@link ScanFile} on the worker whose task it is. A stream
 * the tool opens (standard input, a FIFO or a device) is handed over from here block by block.
 * {@code -} is standard input. Every problem becomes a failure naming the file and the line, so one
 * bad input never stops the others.
 */
final class InputReader implements Pipeline.Reader {
    static final String STDIN = "-";
    static final int CHUNK_BYTES = 256 * 1024;
    static final String UNENCODABLE = "the name cannot be encoded in the locale's character set ("
            + System.getProperty("sun.jnu.encoding") + "); use a UTF-8 locale, such as LANG=C.UTF-8";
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
    // Those of the text scan files' tasks: one per worker at most.
    private final Queue<ScanRows.Buffers> scanFileBuffers = new ConcurrentLinkedQueue<>();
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

    /** The most row-reader buffers in use at once: those of the parts in flight, the reading thread's included. */
    static int buffersAtMost(int threads) {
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
            boolean npy = isNpy(argument);
            // A regular file is opened here too, for the messages of a file that cannot be opened, and
            // read natively by name. A FIFO or a device is read through this one descriptor: a second
            // open could miss a writer that has come and gone, and then wait for it for good.
            if ((rows || npy) && size >= 0) return readFileRows(Path.of(argument), npy, label, stem, tasks);
            if (rows || npy) return readStreamRows(in, npy, label, stem, tasks);
            if (size >= 0) {
                readScanFile(Path.of(argument), label, stem, tasks);
            } else {
                readScanStream(in, label, stem, tasks);
            }
        } catch (IOException e) {
            tasks.add(() -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + describe(e)))));
        } catch (InvalidPathException e) {
            tasks.add(() -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + UNENCODABLE))));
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

    /** Rows of a stream (standard input, a FIFO, a device), fed by a thread of its own to the native row reader. */
    private Failure readStreamRows(InputStream in, boolean npy, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        try (ScanRows reader = npy ? ScanRows.openNpyStream(work.task(), threads) : ScanRows.openStream(work.task(), threads)) {
            AtomicReference<IOException> failed = new AtomicReference<>();
            Thread feeder = new Thread(() -> feed(in, reader, failed), "scan-analysis stream");
            feeder.setDaemon(true);  // blocked in a read for good when the rows are no longer wanted
            feeder.start();
            Failure ifNoRows = readRows(reader, npy, label, stem, tasks);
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

    /** A regular file of rows or {@code .npy} file, opened and read by the native row reader. */
    private Failure readFileRows(Path path, boolean npy, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        try (ScanRows reader = npy ? ScanRows.openNpy(path, work.task(), threads) : ScanRows.open(path, work.task(), threads)) {
            return readRows(reader, npy, label, stem, tasks);
        }
    }

    /**
     * The rows {@code reader} gives, each part's outcomes made by a task. A {@code .npy} file gives a
     * scan for every row or is refused in the rows themselves, so it needs no failure for no rows.
     */
    private Failure readRows(ScanRows reader, boolean npy, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        progress.reading(reader::bytesRead);
        while (true) {
            ScanRows.Buffers buffers = freeBuffer();
            ScanChunks.Chunk part;
            try {
                part = reader.next(buffers);
            } catch (RuntimeException | LinkageError e) {
                freeBuffers.add(buffers);
                tasks.add(() -> List.of(ScanOutcome.analysisFailed(label, e)));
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
            tasks.add(() -> {
                try {
                    return TaskOutcomes.of(work, part, label, stem);
                } finally {
                    freeBuffers.add(buffers);
                }
            });
        }
        return npy ? null : Failure.badInput(label + ": " + ScanRows.NO_ROWS_MESSAGE);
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

    /** A regular text scan file, read by name, parsed and analysed by the worker whose task it is. */
    private void readScanFile(Path path, String label, String stem, Pipeline.Tasks tasks) throws InterruptedException {
        tasks.add(() -> {
            ScanRows.Buffers buffers = scanFileBuffer();
            try {
                ScanChunks.Chunk chunk;
                try {
                    chunk = ScanFile.read(path, buffers);
                } catch (IOException e) {
                    return List.of(ScanOutcome.failed(Failure.badInput(label + ": " + describe(e))));
                }
                return TaskOutcomes.of(work, chunk, label, stem);
            } catch (RuntimeException | LinkageError e) {
                return List.of(ScanOutcome.analysisFailed(label, e));
            } finally {
                scanFileBuffers.add(buffers);
            }
        });
    }

    private ScanRows.Buffers scanFileBuffer() {
        ScanRows.Buffers free = scanFileBuffers.poll();
        return free != null ? free : ScanRows.Buffers.allocate(work.task(), 1, 1, 4096);
    }

    /** A text scan file from a stream, handed over here block by block until it ends or is refused. */
    private void readScanStream(InputStream in, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        AtomicLong bytesRead = new AtomicLong();
        progress.reading(bytesRead::get);
        ScanRows.Buffers buffers = scanFileBuffer();
        ScanChunks.Chunk chunk;
        try (ScanFile scan = ScanFile.openStream()) {
            byte[] block = new byte[CHUNK_BYTES];
            for (int n = in.read(block); n >= 0; n = in.read(block)) {
                bytesRead.addAndGet(n);
                if (!scan.feed(block, n)) break;
            }
            chunk = scan.finish(buffers);
        } catch (RuntimeException | LinkageError e) {
            scanFileBuffers.add(buffers);
            tasks.add(() -> List.of(ScanOutcome.analysisFailed(label, e)));
            return;
        } catch (IOException e) {
            scanFileBuffers.add(buffers);
            throw e;
        }
        tasks.add(() -> {
            try {
                return TaskOutcomes.of(work, chunk, label, stem);
            } finally {
                scanFileBuffers.add(buffers);
            }
        });
    }

    private static String describe(IOException e) {
        if (e instanceof NoSuchFileException) return "no such file";
        if (e instanceof AccessDeniedException) return "permission denied";
        return e.getMessage() == null ? e.toString() : e.getMessage();
    }
}
