package com.velmora.olvo.tools.scananalysis;

/** Either a result or the failure that took its place. */
record Outcome<R>(R result, Failure failure) {
    static <R> Outcome<R> of(R result) {
        return new Outcome<>(result, null);
    }

    static <R> Outcome<R> failed(Failure failure) {
        return new Outcome<>(null, failure);
    }

    boolean ok() {
        return failure == null;
    }
}
