package com.velmora.olvo.probes;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmora.olvo.testsupport.ChildJvm;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The calls that crash an unguarded library, each in a JVM of its own: each must end with its
 * documented Java exception, never with a signal or a crash log.
 */
class CrashProbeTest {
    static final long TIMEOUT_SECONDS = 120;
    // -Xcheck:jni turns a misused JNI call into a warning or a fatal error instead of silence.
    static final List<String> JVM_OPTIONS = List.of("-Xcheck:jni", "-Xmx256m", ChildJvm.sameLibraryPath());

    /** The reference classes, or the ones whose result classes break the contract. */
    enum Contract {
        REFERENCE("SCAN_PROBE_REFERENCE_CLASSES"), BROKEN("SCAN_PROBE_BROKEN_CLASSES");

        final String variable;

        Contract(String variable) {
            this.variable = variable;
        }

        String classPath() {
            return ChildJvm.locationOf(ProbeMain.class) + java.io.File.pathSeparator
                    + ChildJvm.classPathFromEnvironment(variable);
        }
    }

    static Stream<Arguments> probes() {
        return Stream.of(
                Arguments.of("f-null", Contract.REFERENCE, NullPointerException.class),
                Arguments.of("t-null", Contract.REFERENCE, NullPointerException.class),
                Arguments.of("algo-null", Contract.REFERENCE, NullPointerException.class),
                Arguments.of("algo-length-0", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("algo-length-1199", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("algo-length-1201", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("algo-length-1000000", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("batch-null", Contract.REFERENCE, NullPointerException.class),
                Arguments.of("batch-length-1201", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("batch-heap-buffer", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("batch-advice-mismatch", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("batch-native-short-display", Contract.REFERENCE, IllegalArgumentException.class),
                Arguments.of("batch-native-null-area", Contract.REFERENCE, NullPointerException.class),
                Arguments.of("f-missing-field", Contract.BROKEN, NoSuchFieldError.class),
                Arguments.of("t-missing-field", Contract.BROKEN, NoSuchFieldError.class),
                Arguments.of("algo-missing-constructor", Contract.BROKEN, NoSuchMethodError.class));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("probes")
    void endsWithTheDocumentedException(String probe, Contract contract, Class<? extends Throwable> expected)
            throws Exception {
        ChildJvm.Outcome outcome =
                ChildJvm.run(TIMEOUT_SECONDS, JVM_OPTIONS, contract.classPath(), ProbeMain.class, probe);
        assertFalse(outcome.timedOut(), outcome::describe);
        assertFalse(outcome.diedBySignal(), outcome::describe);
        assertTrue(outcome.crashLogs().isEmpty(), outcome::describe);
        assertEquals(0, outcome.exitCode(), outcome::describe);
        assertFalse(outcome.output().contains("WARNING in native method"), outcome::describe);
        assertFalse(outcome.output().contains("FATAL ERROR in native method"), outcome::describe);
        List<String> lines = outcome.output().lines().toList();
        assertEquals("THREW " + expected.getName(), lines.get(lines.size() - 1), outcome::describe);
    }

    // The checks above are only worth something if a crash is seen as one.
    @Test
    void aCrashingChildIsSeenAsACrash() throws Exception {
        ChildJvm.Outcome outcome = ChildJvm.run(TIMEOUT_SECONDS, JVM_OPTIONS, Contract.REFERENCE.classPath(),
                ProbeMain.class, "harness-self-check");
        assertTrue(outcome.diedBySignal(), outcome::describe);
        assertFalse(outcome.crashLogs().isEmpty(), outcome::describe);
        assertFalse(outcome.clean());
        ChildJvm.deleteTree(outcome.directory());
    }
}
