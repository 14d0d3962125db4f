package com.velmora.olvo.probes;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.ChildJvm;
import com.velmora.olvo.testsupport.TestScans;
import java.io.File;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * ScanBatch callers must not starve the collector: 48 threads analysing at once beside two that
 * allocate, in a 96 MB heap, for 2 s, without a single OutOfMemoryError (the arrays were once held
 * critical across the analysis, and G1 gave up waiting for them many times a second).
 */
class CollectorStarvationTest {
    @Test
    void concurrentCallersLeaveTheCollectorFreeToRun() throws Exception {
        List<String> options = List.of("-Xmx96m", "-XX:+UseG1GC", "-Xcheck:jni", ChildJvm.sameLibraryPath());
        String classPath = ChildJvm.locationOf(CollectorStarvationMain.class) + File.pathSeparator
                + ChildJvm.locationOf(TestScans.class) + File.pathSeparator
                + ChildJvm.classPathFromEnvironment("SCAN_PROBE_REFERENCE_CLASSES");
        ChildJvm.Outcome outcome = ChildJvm.run(120, options, classPath, CollectorStarvationMain.class, "2");
        assertTrue(outcome.clean(), outcome::describe);
        Matcher figures = Pattern.compile("STARVATION calls=(\\d+) allocations=(\\d+) failures=(\\d+)").matcher(outcome.output());
        assertTrue(figures.find(), outcome::describe);
        assertTrue(Long.parseLong(figures.group(1)) > 0 && Long.parseLong(figures.group(2)) > 0, outcome::describe);
        assertEquals("0", figures.group(3), outcome::describe);
        assertFalse(outcome.output().contains("GCLocker"), outcome::describe);
        assertFalse(outcome.output().contains("WARNING in native method"), outcome::describe);
    }
}
