package com.velmora.olvo.tools.scananalysis;

/** A failure of one scan whose message is written for the user, not a bug report. */
final class ToolException extends Exception {
    private static final long serialVersionUID = 1L;

    ToolException(String message, Throwable cause) {
        super(message, cause);
    }
}
