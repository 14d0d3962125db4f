package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanBatch;

/** Loads the native library once, up front, so that a missing library is one clear message. */
final class NativeLibrary {
    private NativeLibrary() {}

    /** Whether the library is loaded; if not, tells the user why on {@code io}'s error stream. */
    static boolean loaded(Streams io) {
        String problem = loadProblem();
        if (problem != null) io.err().println("scan-analysis: " + problem);
        return problem == null;
    }

    /** Null when the library is loaded, else what to tell the user. */
    private static String loadProblem() {
        try {
            Class.forName(ScanBatch.class.getName(), true, NativeLibrary.class.getClassLoader());
            return null;
        } catch (ClassNotFoundException | LinkageError e) {
            Throwable cause = e.getCause() != null ? e.getCause() : e;
            String message = "cannot load the native library " + ScanBatch.LIBRARY_NAME + ": " + cause.getMessage();
            // Where it was looked for, unless the loader said so already.
            return message.contains("java.library.path") ? message
                    : message + " (java.library.path=" + System.getProperty("java.library.path") + ")";
        }
    }
}
