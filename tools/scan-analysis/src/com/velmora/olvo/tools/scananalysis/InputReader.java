package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.tools.scananalysis.LineChunks.Chunk;
import com.velmora.olvo.tools.scananalysis.NpyReader.BadNpy;
import com.velmora.olvo.tools.scananalysis.NpyReader.Header;
import com.velmora.olvo.tools.scananalysis.ScanText.BadLine;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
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
import java.util.concurrent.atomic.AtomicLong;

/**
 * The reading side of a batch: opens each input in turn and cuts it into tasks for the workers.
 * Text with --rows becomes chunks of lines and a {@code .npy} file blocks of rows, each parsed and
 * analysed on a worker. A text scan file fits one chunk and is parsed on a worker too; a larger
 * one (it can only be mostly comments or blank lines) is parsed here as it is read. {@code -} is
 * standard input. Every problem becomes a failure naming the file and the line, so one bad input
 * never stops the others.
 */
final class InputReader implements Pipeline.Reader {
    static final String STDIN = "-";
    static final int CHUNK_BYTES = 256 * 1024;
    static final String OVERLONG = "the line is longer than " + LineChunks.MAX_LINE_BYTES
            + " bytes (1 MB), far more than any scan needs";
    static final String UNENCODABLE = "the name cannot be encoded in the locale's character set ("
            + System.getProperty("sun.jnu.encoding") + "); use a UTF-8 locale, such as LANG=C.UTF-8";

    private final List<String> inputs;
    private final boolean rows;
    private final InputStream stdin;
    private final Progress progress;
    private final ScanOutcome.Work work;
    // The inputs are read one after another, all through this buffer.
    private final ByteBuffer buffer = FileBytes.buffer();

    InputReader(List<String> inputs, boolean rows, InputStream stdin, Progress progress, ScanOutcome.Work work) {
        this.inputs = List.copyOf(inputs);
        this.rows = rows;
        this.stdin = stdin;
        this.progress = progress;
        this.work = work;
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
            if (rows) return readRows(in, size, label, stem, tasks);
            readWhole(in, size, label, stem, tasks);
        } catch (IOException e) {
            tasks.add(0, () -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + describe(e)))));
        } catch (BadNpy e) {
            tasks.add(0, () -> List.of(ScanOutcome.failed(Failure.badInput(label + ": " + e.getMessage()))));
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

    private Failure readRows(InputStream in, long size, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        LineChunks chunks = new LineChunks(in, chunkBytes(size));
        progress.reading(size, chunks::bytesRead);
        for (Chunk chunk = chunks.next(); chunk != null; chunk = chunks.next()) {
            Chunk lines = chunk;
            tasks.add(lines.bytes().length, () -> rowsOf(lines, label, stem));
        }
        return Failure.badInput(label + ": no rows; expected one scan of " + ScanGeometry.SAMPLES + " numbers per row");
    }

    private List<ScanOutcome> rowsOf(Chunk chunk, String label, String stem) {
        long line = chunk.firstLine();
        if (chunk.overlong()) return List.of(badLine(label, new BadLine(line, OVERLONG)));
        TaskScans task = new TaskScans();
        byte[] bytes = chunk.bytes();
        for (int start = 0; start < chunk.length(); line++) {
            int end = LineChunks.lineEnd(bytes, start, chunk.length());
            try {
                float[] samples = ScanText.row(bytes, start, end, line);
                if (samples != null) task.scan(new Scan(label + ":" + line, stem, samples, line));
            } catch (BadLine e) {
                task.failed(badLine(label, e));
            }
            start = LineChunks.nextLineStart(bytes, end, chunk.length());
        }
        return task.outcomes(work);
    }

    private void readWhole(InputStream in, long size, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, InterruptedException {
        LineChunks chunks = new LineChunks(in, chunkBytes(size));
        progress.reading(size, chunks::bytesRead);
        Queue<Chunk> read = new ArrayDeque<>();
        Chunk first = chunks.next();
        if (first != null) read.add(first);
        if (first != null && !first.overlong()) {
            Chunk second = chunks.next();
            if (second == null) {
                tasks.add(first.bytes().length, () -> wholeScan(List.of(first), label, stem));
                return;
            }
            read.add(second);
        }
        // More than a chunk: parsed here, as read, so that only one chunk is held.
        WholeTextScan scan = new WholeTextScan();
        try {
            for (Chunk chunk = read.poll(); chunk != null; chunk = read.isEmpty() ? chunks.next() : read.poll()) {
                take(scan, chunk);
            }
        } catch (BadLine e) {
            tasks.add(0, () -> List.of(badLine(label, e)));
            return;
        }
        tasks.add(0, () -> finish(scan, label, stem));
    }

    private List<ScanOutcome> wholeScan(List<Chunk> chunks, String label, String stem) {
        WholeTextScan scan = new WholeTextScan();
        try {
            for (Chunk chunk : chunks) take(scan, chunk);
        } catch (BadLine e) {
            return List.of(badLine(label, e));
        }
        return finish(scan, label, stem);
    }

    private static void take(WholeTextScan scan, Chunk chunk) throws BadLine {
        long line = chunk.firstLine();
        if (chunk.overlong()) throw new BadLine(line, OVERLONG);
        byte[] bytes = chunk.bytes();
        for (int start = 0; start < chunk.length(); line++) {
            int end = LineChunks.lineEnd(bytes, start, chunk.length());
            scan.line(bytes, start, end, line);
            start = LineChunks.nextLineStart(bytes, end, chunk.length());
        }
    }

    private List<ScanOutcome> finish(WholeTextScan scan, String label, String stem) {
        if (scan.empty()) {
            return List.of(ScanOutcome.failed(Failure.badInput(label + ": no numbers; expected " + ScanGeometry.SAMPLES
                    + " separated by white space, commas or new lines")));
        }
        try {
            return TaskScans.of(new Scan(label, stem, scan.samples(), 0), work);
        } catch (BadLine e) {
            return List.of(badLine(label, e));
        }
    }

    private Failure readNpy(InputStream in, long size, String label, String stem, Pipeline.Tasks tasks)
            throws IOException, BadNpy, InterruptedException {
        Header header = NpyReader.readHeader(in);
        long expected = header.headerBytes() + header.dataBytes();
        String layout = "shape " + header.shape() + " of " + (header.doubles() ? "'<f8'" : "'<f4'") + " values";
        if (size >= 0 && size != expected) {
            throw new BadNpy("the file holds " + size + " bytes, but a NumPy file of " + layout + " holds " + expected
                    + (size < expected ? " (it is cut short)" : ""));
        }
        AtomicLong consumed = new AtomicLong(header.headerBytes());
        progress.reading(size, consumed::get);
        int scanBytes = header.scanBytes();
        long scans = header.scans();
        int perTask = Math.max(1, CHUNK_BYTES / scanBytes);
        for (long row = 1; row <= scans; row += perTask) {
            int wanted = (int) Math.min(perTask, scans - row + 1);
            byte[] raw = in.readNBytes(wanted * scanBytes);
            consumed.addAndGet(raw.length);
            int complete = raw.length / scanBytes;
            long firstRow = row;
            if (header.rows() < 0) {
                if (complete == 1) {
                    tasks.add(raw.length, () -> TaskScans.of(
                            new Scan(label, stem, NpyReader.scan(raw, 0, header.doubles()), 0), work));
                }
            } else if (complete > 0) {
                tasks.add(raw.length, () -> {
                    TaskScans task = new TaskScans();
                    for (int i = 0; i < complete; i++) {
                        long number = firstRow + i;
                        task.scan(new Scan(label + ":" + number, stem,
                                NpyReader.scan(raw, i * scanBytes, header.doubles()), number));
                    }
                    return task.outcomes(work);
                });
            }
            if (complete < wanted) {
                String where = header.rows() < 0 ? "" : " in row " + (firstRow + complete);
                throw new BadNpy("the file ends" + where + " before the data of " + layout + " is complete");
            }
        }
        return Failure.badInput(label + ": no scans; the array has " + layout);
    }

    private static ScanOutcome badLine(String label, BadLine e) {
        return ScanOutcome.failed(Failure.badInput(label + ":" + e.line + ": " + e.getMessage()));
    }

    private static String describe(IOException e) {
        if (e instanceof NoSuchFileException) return "no such file";
        if (e instanceof AccessDeniedException) return "permission denied";
        return e.getMessage() == null ? e.toString() : e.getMessage();
    }
}
