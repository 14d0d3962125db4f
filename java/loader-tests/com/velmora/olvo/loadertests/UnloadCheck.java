package com.velmora.olvo.loadertests;

import java.io.IOException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;

/**
 * Run in a child JVM: loads the shipped jar (args[0]) in args[1] class loaders one after another,
 * each analysing a scan on every thread of a pool that outlives them all, then collects the
 * loaders and prints how many copies of the library are still mapped.
 */
public final class UnloadCheck {
    static final int THREADS = 4;
    static final String LIBRARY_FILE = "libmarvesta-opt-algo-java-lib";

    private UnloadCheck() {}

    public static void main(String[] args) throws Exception {
        URL jar = Path.of(args[0]).toUri().toURL();
        int loaders = Integer.parseInt(args[1]);
        float[] scan = new float[1200];
        for (int r = 0; r < scan.length; r++) {
            double distance = r - 578.3;
            scan[r] = (float) (1000 + 6000 * Math.exp(-distance * distance / 450.0));
        }
        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        for (int i = 0; i < loaders; i++) analyseInALoaderOfItsOwn(jar, pool, scan);
        System.out.println("mapped while the loaders live: " + mappedCopies());
        // A library is unloaded once the JVM has collected its class loader.
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
        int mapped;
        do {
            System.gc();
            Thread.sleep(100);
            mapped = mappedCopies();
        } while (mapped > 0 && System.nanoTime() < deadline);
        System.out.println("mapped after collecting the loaders: " + mapped);
        pool.shutdown();
    }

    static void analyseInALoaderOfItsOwn(URL jar, ExecutorService pool, float[] scan) throws Exception {
        try (URLClassLoader loader = new URLClassLoader(new URL[] {jar}, null)) {
            Class<?> algo = Class.forName("com.velmora.olvo.utils.ScanResultAnalysisAlgo", true, loader);
            Method process = algo.getMethod("algoProcess", float[].class);
            CyclicBarrier everyThread = new CyclicBarrier(THREADS);  // one call on each thread of the pool
            List<Future<?>> calls = new ArrayList<>();
            for (int t = 0; t < THREADS; t++) {
                calls.add(pool.submit(() -> {
                    everyThread.await();
                    if (process.invoke(null, (Object) scan) == null) throw new AssertionError("no result");
                    return null;
                }));
            }
            for (Future<?> call : calls) call.get();
        }
    }

    /** The library files this process has mapped (the loader extracts a copy for each class loader). */
    static int mappedCopies() throws IOException {
        return (int) Files.readAllLines(Path.of("/proc/self/maps")).stream()
                .filter(line -> line.contains(LIBRARY_FILE))
                .map(line -> line.substring(line.indexOf('/')))
                .distinct().count();
    }
}
