package com.velmora.olvo.probes;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.ChildJvm;
import com.velmora.olvo.testsupport.TestScans;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * Very many calls in a child JVM with a fixed heap: its resident memory must stay flat.
 * SCAN_SOAK_SECONDS (default 3) sets how long the measured part runs.
 */
class SoakTest {
    // After the warm-up, JIT code and allocator noise move the figure by a few hundred KB;
    // a leak of 64 bytes a call passes this within 150,000 calls (about a second here).
    static final long TOLERANCE_KB = 8 * 1024;

    static String seconds() {
        String value = System.getenv("SCAN_SOAK_SECONDS");
        return value == null || value.isEmpty() ? "3" : value;
    }

    @Test
    void residentMemoryStaysFlat() throws Exception {
        // A heap that is all resident from the start, so that only native memory can grow.
        List<String> options = List.of("-Xms128m", "-Xmx128m", "-XX:+AlwaysPreTouch", "-XX:+UseSerialGC",
                ChildJvm.sameLibraryPath());
        String classPath = ChildJvm.locationOf(SoakMain.class) + java.io.File.pathSeparator
                + ChildJvm.locationOf(TestScans.class) + java.io.File.pathSeparator
                + ChildJvm.classPathFromEnvironment("SCAN_PROBE_REFERENCE_CLASSES");
        long timeout = (long) (Double.parseDouble(seconds()) * 2) + 120;
        ChildJvm.Outcome outcome = ChildJvm.run(timeout, options, classPath, SoakMain.class, seconds());
        assertEquals(0, outcome.exitCode(), outcome::describe);
        assertTrue(outcome.clean(), outcome::describe);
        Matcher figures = Pattern.compile("SOAK calls=(\\d+) warmRssKb=(\\d+) endRssKb=(\\d+)").matcher(outcome.output());
        assertTrue(figures.find(), outcome::describe);
        long calls = Long.parseLong(figures.group(1));
        long growthKb = Long.parseLong(figures.group(3)) - Long.parseLong(figures.group(2));
        System.out.println("soak: " + calls + " calls, resident memory grew by " + growthKb + " KB");
        assertTrue(calls > 10_000, "too few calls to tell: " + calls);
        assertTrue(growthKb <= TOLERANCE_KB, "resident memory grew by " + growthKb + " KB over " + calls + " calls");
    }
}
