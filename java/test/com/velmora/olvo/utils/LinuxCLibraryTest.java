package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class LinuxCLibraryTest {
    static final String MAPS_PREFIX = "7f2a1c000000-7f2a1c028000 r--p 00000000 08:01 1311 ";

    @Test
    void tellsMuslByItsLoader() {
        LinuxCLibrary libc = LinuxCLibrary.fromMappedFiles(List.of(
                "55d0c0a00000-55d0c0a01000 r--p 00000000 08:01 42 /usr/lib/jvm/java-17-openjdk/bin/java",
                "7f2a1c000000-7f2a1c028000 rw-p 00000000 00:00 0 [heap]",
                MAPS_PREFIX + "/lib/ld-musl-x86_64.so.1"));
        assertNotNull(libc);
        assertEquals(false, libc.glibc());
        assertEquals("musl (/lib/ld-musl-x86_64.so.1)", libc.describe());
        assertTrue(libc.refusal("2.17").contains("runs on musl"));
    }

    @Test
    void readsTheVersionOfAnOldGlibcFromItsFileName() {
        LinuxCLibrary libc = LinuxCLibrary.fromMappedFiles(List.of(MAPS_PREFIX + "/lib64/libc-2.12.so"));
        assertEquals(new LinuxCLibrary(true, "2.12", "/lib64/libc-2.12.so"), libc);
        assertEquals("needs glibc 2.17 or later and this process has glibc 2.12", libc.refusal("2.17"));
    }

    @Test
    void readsTheVersionOfAGlibcFromItsText(@TempDir Path temp) throws IOException {
        Path library = temp.resolve("libc.so.6");
        Files.write(library, ("\u007fELF\0\0junk release version\0 GNU C Library (Debian GLIBC 2.9-1) stable "
                + "release version 2.9.\nCopyright").getBytes(StandardCharsets.ISO_8859_1));
        LinuxCLibrary libc = LinuxCLibrary.fromMappedFiles(List.of(MAPS_PREFIX + library));
        assertEquals(new LinuxCLibrary(true, "2.9", library.toString()), libc);
        // 2.9 is older than 2.17: versions compare as numbers, not as text.
        assertNotNull(libc.refusal("2.17"));
        assertNull(new LinuxCLibrary(true, "2.17", "x").refusal("2.17"));
        assertNull(new LinuxCLibrary(true, "2.36", "x").refusal("2.17"));
        // An unknown version is not judged.
        assertNull(new LinuxCLibrary(true, null, "x").refusal("2.17"));
    }

    @Test
    void knowsNothingFromMapsWithoutEither() {
        assertNull(LinuxCLibrary.fromMappedFiles(List.of(MAPS_PREFIX + "/usr/lib/libz.so.1", "00-01 r--p 0 0 0 [vdso]")));
        // A version too long to compare is no version.
        assertNull(LinuxCLibrary.fromMappedFiles(List.of(MAPS_PREFIX + "/lib64/libc-2.99999999999.so")));
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({"musl, false, ", "glibc 2.12, true, 2.12", "GLIBC-2.28, true, 2.28", "' glibc 2.5 ', true, 2.5"})
    void takesTheLibraryNamedByTheProperty(String value, boolean glibc, String version) {
        assertEquals(new LinuxCLibrary(glibc, version, "from -D" + LinuxCLibrary.PROPERTY), LinuxCLibrary.named(value));
    }

    @ParameterizedTest(name = "''{0}''")
    @CsvSource({"''", "glibc", "glibc 2", "uclibc", "musl 1.2", "glibc 2.99999999999", "glibc 99999999999.1",
        "glibc 2.1234567890"})
    void refusesOtherValuesOfTheProperty(String value) {
        UnsatisfiedLinkError error = assertThrows(UnsatisfiedLinkError.class, () -> LinuxCLibrary.named(value));
        assertTrue(error.getMessage().contains("'musl' or to 'glibc VERSION'"), error.getMessage());
    }

    /**
     * On this machine: the GNU C library, of the version getconf reports where a program can be run
     * (not from a JVM under qemu-user, which cannot start its process helper).
     */
    @Test
    void detectsThisProcesssCLibrary() throws Exception {
        assumeTrue(System.getProperty("os.name").equals("Linux") && System.getProperty(LinuxCLibrary.PROPERTY) == null);
        LinuxCLibrary libc = LinuxCLibrary.current();
        assertNotNull(libc);
        assertTrue(libc.glibc() && libc.version() != null && libc.version().matches("[0-9]+\\.[0-9]+"), libc::describe);
        String reported;
        try {
            Process getconf = new ProcessBuilder("getconf", "GNU_LIBC_VERSION").redirectErrorStream(true).start();
            reported = new String(getconf.getInputStream().readAllBytes(), StandardCharsets.UTF_8).strip();
            assertTrue(getconf.waitFor(30, TimeUnit.SECONDS));
        } catch (IOException cannotRun) {
            return;
        }
        assertEquals(reported, "glibc " + libc.version(), libc::describe);
    }

    @Test
    void comparesVersionsPartByPart() {
        assertTrue(LinuxCLibrary.compareVersions("2.9", "2.17") < 0);
        assertTrue(LinuxCLibrary.compareVersions("2.17", "2.17.0") == 0);
        assertTrue(LinuxCLibrary.compareVersions("3.0", "2.36") > 0);
    }
}
