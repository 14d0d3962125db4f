package com.velmora.olvo.utils;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The C library of the running Linux process, so that the loader can explain a bundled library
 * that cannot load on it. Told from the files the process has mapped ({@code /proc/self/maps}),
 * without running a program: musl by its loader, {@code ld-musl-<arch>.so.1}; the GNU C library by
 * {@code libc.so.6}, whose version is in its own text ("… release version 2.36."), or by an old
 * {@code libc-2.12.so}. The system property {@value #PROPERTY} ({@code musl} or {@code glibc 2.12})
 * names it instead, for tests and for systems where the detection is wrong.
 *
 * @param glibc the GNU C library, or else musl
 * @param version the GNU C library's version, {@code null} if unknown
 * @param source where it was told from
 */
record LinuxCLibrary(boolean glibc, String version, String source) {
    static final String PROPERTY = "com.velmora.olvo.libc";

    // Major and minor of a version, each of at most nine digits so that it fits an int; more digits
    // are no version of the library.
    private static final String VERSION = "([0-9]{1,9}\\.[0-9]{1,9})(?![0-9])";
    private static final Pattern VERSIONED_GLIBC = Pattern.compile("libc-" + VERSION + "\\.so");
    private static final Pattern NAMED = Pattern.compile("(?i)glibc[ -]" + VERSION + "|(musl)");
    private static final Pattern RELEASE_VERSION = Pattern.compile("release version " + VERSION);
    private static final byte[] RELEASE_MARK = "release version ".getBytes(StandardCharsets.US_ASCII);
    private static final long LARGEST_LIBC = 64L << 20;

    /** This process's C library, or {@code null} where it cannot be told. */
    static LinuxCLibrary current() {
        String named = System.getProperty(PROPERTY);
        if (named != null) return named(named);
        try {
            return fromMappedFiles(Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.ISO_8859_1));
        } catch (IOException | SecurityException error) {
            return null;
        }
    }

    /** The value of {@value #PROPERTY}: {@code musl}, or {@code glibc} and a version. */
    static LinuxCLibrary named(String value) {
        Matcher matcher = NAMED.matcher(value.strip());
        if (!matcher.matches()) {
            throw new UnsatisfiedLinkError(PROPERTY + " is '" + value + "': set it to 'musl' or to 'glibc VERSION' "
                    + "(such as 'glibc 2.28'), or leave it unset");
        }
        String from = "from -D" + PROPERTY;
        return matcher.group(2) != null ? new LinuxCLibrary(false, null, from) : new LinuxCLibrary(true, matcher.group(1), from);
    }

    /** From the lines of {@code /proc/<pid>/maps}; {@code null} if they name neither library. */
    static LinuxCLibrary fromMappedFiles(List<String> lines) {
        for (String line : lines) {
            int slash = line.indexOf('/');
            if (slash < 0) continue;
            String path = line.substring(slash).strip();
            String name = path.substring(path.lastIndexOf('/') + 1);
            if (name.startsWith("ld-musl-") || name.startsWith("libc.musl-")) return new LinuxCLibrary(false, null, path);
            Matcher versioned = VERSIONED_GLIBC.matcher(name);
            if (versioned.matches()) return new LinuxCLibrary(true, versioned.group(1), path);
            if (name.equals("libc.so.6")) return new LinuxCLibrary(true, versionInText(Paths.get(path)), path);
        }
        return null;
    }

    /** The version in the GNU C library's "release version X.Y" text, or {@code null}. */
    static String versionInText(Path library) {
        try {
            if (Files.size(library) > LARGEST_LIBC) return null;
            byte[] bytes;
            try (InputStream in = Files.newInputStream(library)) {
                bytes = in.readAllBytes();
            }
            for (int at = indexOf(bytes, RELEASE_MARK, 0); at >= 0; at = indexOf(bytes, RELEASE_MARK, at + 1)) {
                int end = Math.min(bytes.length, at + RELEASE_MARK.length + 16);
                Matcher matcher = RELEASE_VERSION.matcher(new String(bytes, at, end - at, StandardCharsets.ISO_8859_1));
                if (matcher.lookingAt()) return matcher.group(1);
            }
        } catch (IOException | SecurityException error) {
            // Unknown: the loader then does not judge the version.
        }
        return null;
    }

    private static int indexOf(byte[] bytes, byte[] mark, int from) {
        outer:
        for (int i = from; i <= bytes.length - mark.length; i++) {
            for (int j = 0; j < mark.length; j++) {
                if (bytes[i + j] != mark[j]) continue outer;
            }
            return i;
        }
        return -1;
    }

    /**
     * Why a library built for the GNU C library {@code floor} or later cannot load here, or
     * {@code null} when it can (or the version is unknown).
     */
    String refusal(String floor) {
        if (!glibc) return "is built for the GNU C library (glibc " + floor + " or later) and this process runs on musl";
        if (version != null && compareVersions(version, floor) < 0) {
            return "needs glibc " + floor + " or later and this process has glibc " + version;
        }
        return null;
    }

    /** Such as "glibc 2.36 (/usr/lib/x86_64-linux-gnu/libc.so.6)" or "musl (/lib/ld-musl-x86_64.so.1)". */
    String describe() {
        String name = glibc ? "glibc" + (version != null ? " " + version : "") : "musl";
        return name + " (" + source + ")";
    }

    /** Compares dotted versions part by part as numbers: 2.9 before 2.17. */
    static int compareVersions(String a, String b) {
        String[] left = a.split("\\.");
        String[] right = b.split("\\.");
        for (int i = 0; i < Math.max(left.length, right.length); i++) {
            int l = i < left.length ? Integer.parseInt(left[i]) : 0;
            int r = i < right.length ? Integer.parseInt(right[i]) : 0;
            if (l != r) return Integer.compare(l, r);
        }
        return 0;
    }
}
