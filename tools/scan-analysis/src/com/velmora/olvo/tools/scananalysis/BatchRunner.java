package com.velmora.olvo.tools.scananalysis;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Semaphore;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;

/**
 * Reads the inputs and works on their scans on a pool of threads. The outcomes come back in input
 * order (file by file, row by row) however the work was spread over the threads.
 */
final class BatchRunner {
    /** The work on one scan; a {@link ToolException} carries a message for the user. */
    interface Work<R> {
        R apply(Scan scan) throws ToolException;
    }

    private BatchRunner() {}

    static <R> List<Outcome<R>> run(List<String> inputs, ScanReader reader, int jobs, Progress progress,
                                    Work<R> work) {
        ExecutorService pool = Executors.newFixedThreadPool(jobs, daemonThreads());
        try {
            // Inputs are read only a little ahead of the work, so a large batch is not held in memory
            // at once and the progress bar moves from the start.
            Semaphore ahead = new Semaphore(4 * jobs);
            List<CompletableFuture<List<Outcome<R>>>> perInput = new ArrayList<>();
            for (String input : inputs) {
                ahead.acquireUninterruptibly();
                CompletableFuture<List<Outcome<R>>> ofInput = CompletableFuture
                        .supplyAsync(() -> reader.read(input), pool)
                        .thenCompose(scans -> {
                            progress.inputRead(scans.size());
                            List<CompletableFuture<Outcome<R>>> parts = new ArrayList<>();
                            for (Outcome<Scan> scan : scans) {
                                parts.add(scan.ok()
                                        ? CompletableFuture.supplyAsync(() -> apply(work, scan.result(), progress), pool)
                                        : CompletableFuture.completedFuture(failedRead(scan.failure(), progress)));
                            }
                            return CompletableFuture.allOf(parts.toArray(CompletableFuture<?>[]::new))
                                    .thenApply(ignored -> parts.stream().map(CompletableFuture::join).toList());
                        });
                ofInput.whenComplete((done, error) -> ahead.release());
                perInput.add(ofInput);
            }
            List<Outcome<R>> outcomes = new ArrayList<>();
            for (CompletableFuture<List<Outcome<R>>> input : perInput) outcomes.addAll(input.join());
            return outcomes;
        } finally {
            pool.shutdownNow();
        }
    }

    private static <R> Outcome<R> apply(Work<R> work, Scan scan, Progress progress) {
        try {
            return Outcome.of(work.apply(scan));
        } catch (ToolException e) {
            return Outcome.failed(Failure.failed(scan.label() + ": " + e.getMessage()));
        } catch (RuntimeException | LinkageError e) {
            // The library reports its own failures as RuntimeException, a broken contract as a LinkageError.
            return Outcome.failed(Failure.failed(scan.label() + ": the analysis failed: " + e));
        } finally {
            progress.scanDone();
        }
    }

    private static <R> Outcome<R> failedRead(Failure failure, Progress progress) {
        progress.scanDone();
        return Outcome.failed(failure);
    }

    private static ThreadFactory daemonThreads() {
        ThreadFactory base = Executors.defaultThreadFactory();
        return runnable -> {
            Thread thread = base.newThread(runnable);
            thread.setDaemon(true);
            thread.setName("scan-analysis-" + thread.getName());
            return thread;
        };
    }
}
