package com.velmora.olvo.loadertests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.ChildJvm;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledOnOs;
import org.junit.jupiter.api.condition.OS;

/**
 * The library is unloaded with its class loader even while the threads that called it run on:
 * their per-thread storage must not keep it mapped (a JVM that loads the jar in a fresh loader per
 * deployment would otherwise keep a copy for each).
 */
class LibraryUnloadTest {
    static final int LOADERS = 12;

    @Test
    @EnabledOnOs(OS.LINUX)  // reads /proc/self/maps
    void noCopyStaysMappedAfterItsLoaderIsCollected() throws Exception {
        ChildJvm.Outcome outcome = ChildJvm.run(120, List.of("-XX:-UsePerfData", "-Xmx128m"),
                ChildJvm.locationOf(UnloadCheck.class), UnloadCheck.class, ShippedJarLoaderTest.shippedJar(),
                Integer.toString(LOADERS));
        assertEquals(0, outcome.exitCode(), outcome::describe);
        assertTrue(outcome.output().contains("mapped while the loaders live: "), outcome::describe);
        assertTrue(outcome.output().contains("mapped after collecting the loaders: 0\n"), outcome::describe);
    }
}
