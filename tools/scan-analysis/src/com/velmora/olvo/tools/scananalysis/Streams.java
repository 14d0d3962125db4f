package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Where a run reads and writes; {@code terminal} says whether standard error is watched by a
 * person, which is when the progress bar is drawn.
 */
record Streams(InputStream in, PrintStream out, PrintStream err, boolean terminal) {
    /** The process's own streams. */
    static Streams ofProcess() {
        return new Streams(System.in, System.out, System.err, standardErrorIsTerminal());
    }

    /**
     * Whether standard error is a terminal, whatever standard input and output are (a batch's
     * results usually go to a file). Where /proc/self/fd does not tell, as on Windows, whether the
     * process has a console, which needs standard input and output to be terminals too.
     */
    static boolean standardErrorIsTerminal() {
        try {
            String device = Files.readSymbolicLink(Path.of("/proc/self/fd/2")).toString();
            return device.startsWith("/dev/pts/") || device.startsWith("/dev/tty") || device.equals("/dev/console");
        } catch (IOException | UnsupportedOperationException | SecurityException e) {
            return System.console() != null;
        }
    }
}
