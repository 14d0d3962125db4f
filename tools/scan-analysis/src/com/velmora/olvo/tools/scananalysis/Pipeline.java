package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.util.List;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.FutureTask;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/**
 * Runs a batch as a stream. One thread reads the inputs in order and cuts them into tasks (a
 * chunk of lines, a block of rows, a small file); {@code jobs} threads parse and analyse the
 * tasks; the calling thread takes the outcomes in input order, each task's as soon as it and all
 * before it are done. Only a bounded window is in flight, {@link #tasksInFlight} tasks at most
 * (each holds at most one part of an input: the reader's buffers bound what a part holds), so
 * memory does not grow with the batch.
 */
final class Pipeline {
    static final int MAX_JOBS = 1024;
    private static final long REDRAW_MILLIS = 100;

    /** Where the reading thread hands on its work, in input order. */
    interface Tasks {
        /** A task; waits while the window is full. */
        void add(Callable<List<ScanOutcome>> task) throws InterruptedException;

        /** The end of an input, which reports {@code ifNoScans} (if not null) when it gave no scan at all. */
        void endOfInput(Failure ifNoScans) throws InterruptedException;
    }

    /** The reading side: reads every input and hands on its tasks. */
    interface Reader {
        void readAll(Tasks tasks) throws InterruptedException;
    }

    /** The writing side, called on the calling thread only. */
    interface Results {
        /**
         * The outcomes of one task, or the failure of an input that gave no scan; {@code moreReady}:
         * the next task's are ready too.
         */
        void outcomes(List<ScanOutcome> outcomes, boolean moreReady) throws IOException;

        /** Called every tenth of a second while the next outcomes are not ready. */
        void waiting();
    }

    private record Item(Future<List<ScanOutcome>> outcomes, Failure ifNoScans) {
        static final Item LAST = new Item(null, null);
    }

    private Pipeline() {}

    static int tasksInFlight(int jobs) {
        return 4 * jobs + 4;
    }

    static void run(Reader reader, int jobs, Results results) throws IOException, InterruptedException {
        if (jobs < 1 || jobs > MAX_JOBS) throw new IllegalArgumentException("jobs must be 1.." + MAX_JOBS + ", not " + jobs);
        BlockingQueue<Item> queue = new ArrayBlockingQueue<>(tasksInFlight(jobs));
        ExecutorService pool = Executors.newFixedThreadPool(jobs, daemonThreads("scan-analysis-worker-"));
        Tasks tasks = new Tasks() {
            @Override
            public void add(Callable<List<ScanOutcome>> task) throws InterruptedException {
                queue.put(new Item(pool.submit(task), null));
            }

            @Override
            public void endOfInput(Failure ifNoScans) throws InterruptedException {
                queue.put(new Item(null, ifNoScans));
            }
        };
        Thread reading = daemonThreads("scan-analysis-reader").newThread(() -> {
            try {
                reader.readAll(tasks);
                queue.put(Item.LAST);
            } catch (InterruptedException e) {
                // stopped by the writing side
            } catch (RuntimeException | Error e) {
                FutureTask<List<ScanOutcome>> failed = new FutureTask<>(() -> {
                    throw e;
                });
                failed.run();
                try {
                    queue.put(new Item(failed, null));
                } catch (InterruptedException stopped) {
                    // stopped by the writing side
                }
            }
        });
        reading.start();
        try {
            long outcomesOfInput = 0;
            while (true) {
                Item item = queue.poll(REDRAW_MILLIS, TimeUnit.MILLISECONDS);
                if (item == null) {
                    results.waiting();
                    continue;
                }
                if (item == Item.LAST) return;
                List<ScanOutcome> outcomes;
                if (item.outcomes() == null) {
                    boolean empty = outcomesOfInput == 0 && item.ifNoScans() != null;
                    outcomesOfInput = 0;
                    if (!empty) continue;
                    outcomes = List.of(ScanOutcome.failed(item.ifNoScans()));
                } else {
                    outcomes = await(item.outcomes(), results);
                    outcomesOfInput += outcomes.size();
                }
                Item next = queue.peek();
                results.outcomes(outcomes, next != null && (next.outcomes() == null || next.outcomes().isDone()));
            }
        } finally {
            reading.interrupt();
            pool.shutdownNow();
        }
    }

    private static List<ScanOutcome> await(Future<List<ScanOutcome>> outcomes, Results results)
            throws InterruptedException {
        while (true) {
            try {
                return outcomes.get(REDRAW_MILLIS, TimeUnit.MILLISECONDS);
            } catch (TimeoutException e) {
                results.waiting();
            } catch (ExecutionException e) {
                // A task fails only through a fault of the tool itself: each scan's failures are outcomes.
                if (e.getCause() instanceof RuntimeException cause) throw cause;
                if (e.getCause() instanceof Error cause) throw cause;
                throw new IllegalStateException(e.getCause());
            }
        }
    }

    private static ThreadFactory daemonThreads(String name) {
        ThreadFactory base = Executors.defaultThreadFactory();
        return runnable -> {
            Thread thread = base.newThread(runnable);
            thread.setDaemon(true);
            thread.setName(name.endsWith("-") ? name + thread.getName() : name);
            return thread;
        };
    }
}
