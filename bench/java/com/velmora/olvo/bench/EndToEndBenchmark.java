package com.velmora.olvo.bench;

import com.velmora.olvo.testsupport.TestScans;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.concurrent.CyclicBarrier;
import java.util.function.Supplier;

/**
 * End-to-end benchmark of the three native methods against the floor: the same conversion and
 * result objects without any analysis. After a warm-up, rounds of cycles that call every subject
 * once in a random order, each call timed on its own with System.nanoTime (less the time of an
 * empty call): a round's figure for a subject is the median of its calls, and what algoProcess adds
 * above its floor is the median of the cycles' differences, so both come from calls made micro-
 * seconds apart. Medians of the rounds are reported. Then algoProcess and its floor on 1, 2, 4 and
 * 8 threads (at most one per core), as throughput.
 *
 * <p>Prints a readable table and one {@code RESULT name value} line per figure for bench/run.py.
 * {@code --quick} only makes every call once (to record a class-data archive or time a first call).
 */
public final class EndToEndBenchmark {
    private static final int SCAN_GAIN = 100;
    private static final int SIGNAL_THRESHOLD = 1500;
    private static final int TARGET_SIGNAL = 3000;
    private static final long BATCH_NANOS = 2_000_000L;
    private static final int CYCLES_PER_ROUND = 400;
    // Long enough that waking k threads at a barrier does not count.
    private static final long THREAD_BATCH_NANOS = 20_000_000L;

    private static volatile long sink;

    private EndToEndBenchmark() {}

    private record Subject(String name, Supplier<Object> call) {}

    public static void main(String[] args) throws Exception {
        int rounds = 41;
        int threadRounds = 21;
        boolean quick = false;
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--rounds" -> rounds = Integer.parseInt(args[++i]);
                case "--thread-rounds" -> threadRounds = Integer.parseInt(args[++i]);
                case "--quick" -> quick = true;
                default -> throw new IllegalArgumentException("unknown argument " + args[i]);
            }
        }

        float[] scan1000 = TestScans.assay(1000.0);
        float[] scan60000 = TestScans.assay(60000.0);

        // The very first call pays for loading the library and the result classes.
        long start = System.nanoTime();
        sink += consume(ScanResultAnalysisAlgo.algoProcess(scan1000));
        long firstAlgoProcess = System.nanoTime() - start;
        start = System.nanoTime();
        sink += consume(FloorNatives.algoProcessFloor(scan1000));
        long firstFloor = System.nanoTime() - start;
        result("first.algoProcess", firstAlgoProcess);
        result("first.algoFloor", firstFloor);

        List<Subject> subjects = List.of(
                new Subject("algoProcess.1000", () -> ScanResultAnalysisAlgo.algoProcess(scan1000)),
                new Subject("algoProcess.60000", () -> ScanResultAnalysisAlgo.algoProcess(scan60000)),
                new Subject("algoFloor.1000", () -> FloorNatives.algoProcessFloor(scan1000)),
                new Subject("algoFloor.60000", () -> FloorNatives.algoProcessFloor(scan60000)),
                new Subject("fScan.1000", () -> ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(
                        scan1000, SCAN_GAIN, SIGNAL_THRESHOLD, TARGET_SIGNAL)),
                new Subject("fScan.60000", () -> ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(
                        scan60000, SCAN_GAIN, SIGNAL_THRESHOLD, TARGET_SIGNAL)),
                new Subject("tScan.1000", () -> ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(
                        scan1000, SCAN_GAIN, SIGNAL_THRESHOLD, TARGET_SIGNAL)),
                new Subject("tScan.60000", () -> ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(
                        scan60000, SCAN_GAIN, SIGNAL_THRESHOLD, TARGET_SIGNAL)),
                new Subject("gainFloor.1000", () -> FloorNatives.gainAdviceFloor(
                        scan1000, SCAN_GAIN, SIGNAL_THRESHOLD, TARGET_SIGNAL)),
                new Subject("gainFloor.60000", () -> FloorNatives.gainAdviceFloor(
                        scan60000, SCAN_GAIN, SIGNAL_THRESHOLD, TARGET_SIGNAL)),
                new Subject("conversion.1000", () -> FloorNatives.conversionOnly(scan1000)),
                new Subject("analysis.1000", () -> FloorNatives.analysisOnly(scan1000)),
                new Subject("analysis.60000", () -> FloorNatives.analysisOnly(scan60000)));
        if (quick) {
            for (Subject subject : subjects) sink += consume(subject.call().get());
            return;
        }

        singleThread(subjects, rounds);
        threads(subjects.get(0), subjects.get(2), threadRounds);
    }

    private static void singleThread(List<Subject> subjects, int rounds) {
        for (Subject subject : subjects) warmUp(subject);
        // What timing a call costs, taken off every call's time.
        Subject empty = new Subject("empty", () -> null);
        warmUp(empty);
        int count = subjects.size() + 1;
        Supplier<?>[] calls = new Supplier<?>[count];
        for (int s = 0; s < subjects.size(); s++) calls[s] = subjects.get(s).call();
        calls[count - 1] = empty.call();
        // Each call beside what it is compared with: the ratio of their medians and the median
        // of their differences are taken round by round.
        List<String> pairs = new ArrayList<>();
        for (String base : List.of("1000", "60000")) {
            pairs.add("algoProcess." + base + "-algoFloor." + base);
            pairs.add("fScan." + base + "-gainFloor." + base);
            pairs.add("tScan." + base + "-gainFloor." + base);
            pairs.add("analysis." + base + "-conversion.1000");
        }
        double[][] nanosPerCall = new double[subjects.size()][rounds];
        double[][] ratio = new double[pairs.size()][rounds];
        double[][] difference = new double[pairs.size()][rounds];
        long[][] nanos = new long[count][CYCLES_PER_ROUND];
        int[] order = new int[count];
        for (int s = 0; s < count; s++) order[s] = s;
        Random random = new Random(1);
        for (int round = 0; round < rounds; round++) {
            for (int cycle = 0; cycle < CYCLES_PER_ROUND; cycle++) {
                shuffle(order, random);
                for (int s : order) {
                    long start = System.nanoTime();
                    Object result = calls[s].get();
                    nanos[s][cycle] = System.nanoTime() - start;
                    sink += consume(result);
                }
            }
            double timing = median(nanos[count - 1]);
            for (int s = 0; s < subjects.size(); s++) nanosPerCall[s][round] = median(nanos[s]) - timing;
            for (int p = 0; p < pairs.size(); p++) {
                String[] pair = pairs.get(p).split("-");
                int of = indexOf(subjects, pair[0]);
                int less = indexOf(subjects, pair[1]);
                long[] cycleDifferences = new long[CYCLES_PER_ROUND];
                for (int cycle = 0; cycle < CYCLES_PER_ROUND; cycle++) {
                    cycleDifferences[cycle] = nanos[of][cycle] - nanos[less][cycle];
                }
                ratio[p][round] = nanosPerCall[of][round] / nanosPerCall[less][round];
                difference[p][round] = median(cycleDifferences);
            }
        }
        System.out.printf("%-36s %12s %12s %12s%n", "one thread", "median ns", "min ns", "max ns");
        for (int s = 0; s < subjects.size(); s++) {
            report("e2e." + subjects.get(s).name(), subjects.get(s).name(), nanosPerCall[s]);
        }
        System.out.printf("%n%-36s %12s %12s%n", "beside", "ratio", "difference ns");
        for (int p = 0; p < pairs.size(); p++) {
            System.out.printf("%-36s %12.3f %12.0f%n", pairs.get(p), median(ratio[p]), median(difference[p]));
            result("ratio." + pairs.get(p), median(ratio[p]));
            result("difference." + pairs.get(p), median(difference[p]));
        }
    }

    private static void report(String result, String name, double[] perRound) {
        double[] sorted = perRound.clone();
        Arrays.sort(sorted);
        System.out.printf("%-36s %12.0f %12.0f %12.0f%n", name, median(sorted), sorted[0], sorted[sorted.length - 1]);
        result(result, median(sorted));
    }

    private static int indexOf(List<Subject> subjects, String name) {
        for (int s = 0; s < subjects.size(); s++) {
            if (subjects.get(s).name().equals(name)) return s;
        }
        throw new IllegalArgumentException("no subject " + name);
    }

    private static void shuffle(int[] values, Random random) {
        for (int i = values.length - 1; i > 0; i--) {
            int j = random.nextInt(i + 1);
            int t = values[i];
            values[i] = values[j];
            values[j] = t;
        }
    }

    /** Runs a subject for a while and returns how many calls fill one timed batch. */
    private static int warmUp(Subject subject) {
        Supplier<Object> call = subject.call();
        long deadline = System.nanoTime() + 300_000_000L;
        long count = 0;
        long start = System.nanoTime();
        while (System.nanoTime() < deadline) {
            sink += calls(call, 100);
            count += 100;
        }
        double nanosPerCall = (double) (System.nanoTime() - start) / count;
        return (int) Math.max(1, Math.round(BATCH_NANOS / nanosPerCall));
    }

    /**
     * algoProcess and its floor on k threads at once, as calls per second. Every round runs every
     * thread count with both subjects, so each round gives its own speedups (against its own one-
     * thread figure) and the machine's drift between rounds cancels out; the medians are reported.
     */
    private static void threads(Subject algoProcess, Subject floor, int rounds) throws Exception {
        int cores = Runtime.getRuntime().availableProcessors();
        List<Subject> subjects = List.of(algoProcess, floor);
        List<Integer> counts = new ArrayList<>();
        for (int k : new int[] {1, 2, 4, 8}) {
            if (k <= cores) counts.add(k);
        }
        int[] batch = new int[subjects.size()];
        for (int s = 0; s < subjects.size(); s++) {
            batch[s] = (int) (warmUp(subjects.get(s)) * (THREAD_BATCH_NANOS / BATCH_NANOS));
        }
        double[][][] throughput = new double[subjects.size()][counts.size()][rounds];
        List<Team> teams = new ArrayList<>();
        try {
            for (int k : counts) teams.add(new Team(k));
            for (Team team : teams) {
                for (int s = 0; s < subjects.size(); s++) team.run(subjects.get(s).call(), batch[s]);  // warm the team
            }
            for (int round = 0; round < rounds; round++) {
                for (int i = 0; i < counts.size(); i++) {
                    int c = (i + round) % counts.size();
                    for (int j = 0; j < subjects.size(); j++) {
                        int s = (j + round) % subjects.size();
                        long nanos = teams.get(c).run(subjects.get(s).call(), batch[s]);
                        throughput[s][c][round] = (double) counts.get(c) * batch[s] * 1e9 / nanos;
                    }
                }
            }
        } finally {
            for (Team team : teams) team.close();
        }

        System.out.printf("%n%-20s %4s %14s %10s %20s%n", "threads", "k", "calls/s", "speedup",
                "speedup / floor's");
        List<String> results = new ArrayList<>();
        for (int c = 0; c < counts.size(); c++) {
            int k = counts.get(c);
            double[][] speedup = new double[subjects.size()][rounds];
            for (int s = 0; s < subjects.size(); s++) {
                for (int round = 0; round < rounds; round++) {
                    speedup[s][round] = throughput[s][c][round] / throughput[s][0][round];
                }
            }
            double[] relative = new double[rounds];
            for (int round = 0; round < rounds; round++) relative[round] = speedup[0][round] / speedup[1][round];
            for (int s = 0; s < subjects.size(); s++) {
                String name = subjects.get(s).name();
                System.out.printf("%-20s %4d %14.0f %10.2f %20s%n", name, k, median(throughput[s][c]),
                        median(speedup[s]), s == 0 ? String.format("%.2f", median(relative)) : "");
                results.add(String.format("threads.%s.%d %.1f", name, k, median(throughput[s][c])));
                results.add(String.format("speedup.%s.%d %.4f", name, k, median(speedup[s])));
            }
            results.add(String.format("relative-speedup.%d %.4f", k, median(relative)));
        }
        for (String line : results) System.out.println("RESULT " + line);
    }

    /** k threads that each make the same number of calls at once; run() times one such round. */
    private static final class Team implements AutoCloseable {
        private final CyclicBarrier start;
        private final CyclicBarrier end;
        private final List<Thread> workers = new ArrayList<>();
        private volatile Supplier<Object> call;
        private volatile int count;
        private volatile boolean closing;

        Team(int k) {
            start = new CyclicBarrier(k + 1);
            end = new CyclicBarrier(k + 1);
            for (int i = 0; i < k; i++) {
                Thread worker = new Thread(this::work, "bench-worker-" + i);
                worker.setDaemon(true);
                worker.start();
                workers.add(worker);
            }
        }

        long run(Supplier<Object> subject, int count) throws Exception {
            call = subject;
            this.count = count;
            long begin = System.nanoTime();
            start.await();
            end.await();
            return System.nanoTime() - begin;
        }

        private void work() {
            try {
                while (true) {
                    start.await();
                    if (closing) return;
                    sink += calls(call, count);
                    end.await();
                }
            } catch (Exception e) {
                throw new IllegalStateException(e);
            }
        }

        @Override
        public void close() throws Exception {
            closing = true;
            start.await();
            for (Thread worker : workers) worker.join();
        }
    }

    /** A little of each result, summed by the caller and stored once per batch: no shared write per call. */
    private static long consume(Object result) {
        if (result instanceof AlgoProcessResult analysis) {
            return analysis.pin120.peakPos + analysis.displayData.length;
        } else if (result instanceof OptAlgoPreProcessResult advice) {
            return advice.suggestScanGain;
        }
        return 0;
    }

    /** Makes `count` calls; the sum of what they returned. */
    private static long calls(Supplier<Object> call, int count) {
        long sum = 0;
        for (int n = 0; n < count; n++) sum += consume(call.get());
        return sum;
    }

    private static double median(long[] values) {
        long[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }

    private static void result(String name, double value) {
        System.out.printf("RESULT %s %.4f%n", name, value);
    }
}
