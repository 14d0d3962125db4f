package com.velmora.olvo.tools.scananalysis;

/**
 * A scan (or a whole input) that gave no result.
 *
 * @param message the complete message, starting with the file (and line) it is about
 * @param kind whether the input was at fault or the tool
 */
record Failure(String message, Kind kind) {
    enum Kind {
        /** The file is missing, unreadable or not a scan; exit status 2. */
        BAD_INPUT(ExitStatus.BAD_INPUT),
        /** The library or the output failed; exit status 1. */
        FAILED(ExitStatus.FAILED);

        final int exitStatus;

        Kind(int exitStatus) {
            this.exitStatus = exitStatus;
        }
    }

    static Failure badInput(String message) {
        return new Failure(message, Kind.BAD_INPUT);
    }

    static Failure failed(String message) {
        return new Failure(message, Kind.FAILED);
    }
}
