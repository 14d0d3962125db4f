package com.velmora.olvo.utils;

import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Loads each native library once per class loader, in this order:
 *
 * <ol>
 *   <li>the file named by the library's own system property ({@value #LIBRARY_FILE_PROPERTY} for
 *       {@value #LIBRARY_NAME}), if set (and nothing else);
 *   <li>{@code System.loadLibrary}, so a library on {@code java.library.path} keeps working;
 *   <li>the copy bundled in the jar under {@code native/<os>-<arch>/} (see {@link NativePlatform}),
 *       extracted into a private directory (owner-only permissions) inside
 *       {@value #EXTRACT_DIR_PROPERTY} or the temporary folder, and removed again once loaded, or at
 *       exit where the platform keeps it open. A folder that other users could tamper with is
 *       refused (see {@link ExtractedLibrary}).
 * </ol>
 *
 * On Linux the bundled copy is refused, before it is extracted, where the process's C library is
 * one it cannot run on (musl, or the GNU C library older than the build's floor; see {@link
 * LinuxCLibrary}), and on 32-bit ARM where the JVM is soft-float (see {@link ArmFloatAbi}). A
 * failure throws {@link UnsatisfiedLinkError} naming the platform, every path tried and why it
 * failed, and the platforms the jar carries.
 */
public final class NativeLibraryLoader {
    public static final String LIBRARY_NAME = "marvesta-opt-algo-java-lib";
    /** A library file to load instead of searching. */
    public static final String LIBRARY_FILE_PROPERTY = "com.velmora.olvo.nativeLibrary";
    /** The folder to extract the bundled library into, e.g. where the temporary folder is noexec. */
    public static final String EXTRACT_DIR_PROPERTY = "com.velmora.olvo.nativeExtractDir";

    private static final String EXTRACTION_HINT = "To extract the library elsewhere (for instance where the "
            + "temporary folder is mounted noexec, which makes loading fail with 'failed to map segment'), set -D"
            + EXTRACT_DIR_PROPERTY + " to a folder that only you can write and that allows running code";


    private static final Set<String> loaded = new HashSet<>();

    private NativeLibraryLoader() {}

    /** Loads the library of {@code ScanResultAnalysisAlgo}, {@value #LIBRARY_NAME}. */
    public static void load() {
        load(LIBRARY_NAME, LIBRARY_FILE_PROPERTY);
    }

    /**
     * Loads the library {@code name} (as {@code System.loadLibrary} names it) in the order above;
     * {@code fileProperty} is the system property that may name its file instead.
     */
    public static synchronized void load(String name, String fileProperty) {
        if (loaded.contains(name)) return;
        String file = System.getProperty(fileProperty);
        if (file != null) {
            if (file.isEmpty()) {
                throw new UnsatisfiedLinkError(fileProperty + " is empty: set it to the library file, or leave it unset");
            }
            loadFile(name, Paths.get(file), "from " + fileProperty);
        } else {
            loadFromLibraryPathOrJar(name, fileProperty);
        }
        loaded.add(name);
    }

    private static void loadFile(String name, Path file, String how) {
        try {
            System.load(file.toAbsolutePath().toString());
        } catch (UnsatisfiedLinkError error) {
            throw linkError("could not load " + name, List.of(file + " (" + how + "): " + error.getMessage()));
        }
    }

    private static void loadFromLibraryPathOrJar(String name, String fileProperty) {
        List<String> attempts = new ArrayList<>();
        try {
            System.loadLibrary(name);
            return;
        } catch (UnsatisfiedLinkError error) {
            attempts.add("java.library.path=" + System.getProperty("java.library.path") + ": " + error.getMessage());
        }

        String resource = NativePlatform.currentResource(name);
        String folder = NativePlatform.currentFolder();
        LinuxCLibrary libc = folder.startsWith("linux-") ? LinuxCLibrary.current() : null;
        String platform = folder + (libc != null ? " with " + libc.describe() : "");
        // Through the class, not its loader: on the boot class path the loader is null.
        try (InputStream bundled = NativeLibraryLoader.class.getResourceAsStream("/" + resource)) {
            if (bundled == null) {
                attempts.add("jar: no " + resource + "; bundled platforms: " + bundledPlatforms());
                throw linkError("no " + name + " for platform " + platform, attempts);
            }
            String refusal = libc != null ? libc.refusal(NativeRequirements.GLIBC_FLOOR) : null;
            if (refusal == null && folder.equals("linux-armhf")) refusal = ArmFloatAbi.currentRefusal();
            if (refusal != null) {
                attempts.add("jar: " + resource + " " + refusal + "; bundled platforms: " + bundledPlatforms());
                throw linkError("no " + name + " for platform " + platform, attempts, "Build the library on this "
                        + "system (cmake --workflow --preset library) and name it with -D" + fileProperty + "=FILE; -D"
                        + LinuxCLibrary.PROPERTY + "='glibc VERSION' or 'musl' corrects a C library told wrongly");
            }
            loadExtracted(name, bundled, attempts);
        } catch (IOException closing) {
            // Only closing the bundled stream can end here, after the library was loaded.
        }
    }

    private static void loadExtracted(String name, InputStream bundled, List<String> attempts) {
        Path parent = null;
        ExtractedLibrary extracted;
        try {
            parent = ExtractedLibrary.parentFolder();
            extracted = ExtractedLibrary.extract(bundled, parent, NativePlatform.currentLibraryFile(name));
        } catch (IOException error) {
            attempts.add("extracting into " + (parent != null ? parent : "the extraction folder") + ": " + reason(error));
            throw linkError("could not load " + name, attempts, EXTRACTION_HINT);
        }
        try {
            extracted.requireUnchanged();
            System.load(extracted.library.toString());
        } catch (IOException error) {
            attempts.add(extracted.library + " (extracted from the jar): " + reason(error));
            throw linkError("could not load " + name, attempts, EXTRACTION_HINT);
        } catch (UnsatisfiedLinkError error) {
            attempts.add(extracted.library + " (extracted from the jar): " + error.getMessage());
            throw linkError("could not load " + name, attempts, EXTRACTION_HINT);
        } finally {
            extracted.remove();
        }
    }

    // The loader's own refusals say everything in their message; a file system error needs its name.
    private static String reason(IOException error) {
        return error.getClass() == IOException.class ? error.getMessage() : error.toString();
    }

    private static String bundledPlatforms() {
        TreeSet<String> platforms = new TreeSet<>();
        try {
            CodeSource source = NativeLibraryLoader.class.getProtectionDomain().getCodeSource();
            if (source == null) return "unknown";
            Path location = Paths.get(source.getLocation().toURI());
            if (Files.isDirectory(location)) return "unknown (not loaded from a jar)";
            try (JarFile jar = new JarFile(location.toFile())) {
                for (Enumeration<JarEntry> entries = jar.entries(); entries.hasMoreElements(); ) {
                    String[] parts = entries.nextElement().getName().split("/");
                    if (parts.length >= 3 && parts[0].equals("native")) platforms.add(parts[1]);
                }
            }
        } catch (IOException | URISyntaxException | SecurityException error) {
            return "unknown (" + error + ")";
        }
        return platforms.isEmpty() ? "none" : String.join(", ", platforms);
    }

    private static UnsatisfiedLinkError linkError(String what, List<String> attempts) {
        return linkError(what, attempts, null);
    }

    private static UnsatisfiedLinkError linkError(String what, List<String> attempts, String hint) {
        StringBuilder message = new StringBuilder(what).append("; tried:");
        for (String attempt : attempts) message.append("\n  ").append(attempt);
        if (hint != null) message.append("\n").append(hint);
        return new UnsatisfiedLinkError(message.toString());
    }
}
