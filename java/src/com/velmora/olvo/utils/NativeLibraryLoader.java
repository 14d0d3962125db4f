package com.velmora.olvo.utils;

import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.List;
import java.util.Locale;
import java.util.TreeSet;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Loads the native library once per class loader, in this order:
 *
 * <ol>
 *   <li>the file named by the system property {@value #LIBRARY_FILE_PROPERTY}, if set (and nothing
 *       else);
 *   <li>{@code System.loadLibrary}, so a library on {@code java.library.path} keeps working;
 *   <li>the copy bundled in the jar under {@code native/<os>-<arch>/}, extracted into a private
 *       directory (owner-only permissions) inside {@value #EXTRACT_DIR_PROPERTY} or the temporary
 *       folder, and removed again once loaded, or at exit where the platform keeps it open.
 * </ol>
 *
 * A failure throws {@link UnsatisfiedLinkError} naming every path tried and why it failed.
 */
public final class NativeLibraryLoader {
    public static final String LIBRARY_NAME = "marvesta-opt-algo-java-lib";
    /** A library file to load instead of searching. */
    public static final String LIBRARY_FILE_PROPERTY = "com.velmora.olvo.nativeLibrary";
    /** The folder to extract the bundled library into, e.g. where the temporary folder is noexec. */
    public static final String EXTRACT_DIR_PROPERTY = "com.velmora.olvo.nativeExtractDir";

    private static boolean loaded;

    private NativeLibraryLoader() {}

    public static synchronized void load() {
        if (loaded) return;
        String file = System.getProperty(LIBRARY_FILE_PROPERTY);
        if (file != null) {
            loadFile(Paths.get(file), "from " + LIBRARY_FILE_PROPERTY);
        } else {
            loadFromLibraryPathOrJar();
        }
        loaded = true;
    }

    /** The bundled library's folder for this JVM, such as {@code linux-x86_64}. */
    static String platform() {
        String os = System.getProperty("os.name").toLowerCase(Locale.ROOT);
        String arch = System.getProperty("os.arch").toLowerCase(Locale.ROOT);
        if (os.startsWith("windows")) os = "windows";
        else if (os.startsWith("mac")) os = "macos";
        else os = os.replaceAll("[^a-z0-9]", "");
        if (arch.equals("amd64") || arch.equals("x86-64")) arch = "x86_64";
        else if (arch.equals("arm64")) arch = "aarch64";
        return os + "-" + arch;
    }

    private static void loadFile(Path file, String how) {
        try {
            System.load(file.toAbsolutePath().toString());
        } catch (UnsatisfiedLinkError error) {
            throw linkError("could not load " + LIBRARY_NAME, List.of(file + " (" + how + "): " + error.getMessage()));
        }
    }

    private static void loadFromLibraryPathOrJar() {
        List<String> attempts = new ArrayList<>();
        try {
            System.loadLibrary(LIBRARY_NAME);
            return;
        } catch (UnsatisfiedLinkError error) {
            attempts.add("java.library.path=" + System.getProperty("java.library.path") + ": " + error.getMessage());
        }

        String resource = "native/" + platform() + "/" + System.mapLibraryName(LIBRARY_NAME);
        try (InputStream bundled = NativeLibraryLoader.class.getClassLoader().getResourceAsStream(resource)) {
            if (bundled == null) {
                attempts.add("jar: no " + resource + "; bundled platforms: " + bundledPlatforms());
                throw linkError("no " + LIBRARY_NAME + " for platform " + platform(), attempts);
            }
            Path directory = createPrivateDirectory();
            Path library = directory.resolve(System.mapLibraryName(LIBRARY_NAME));
            try {
                Files.copy(bundled, library, StandardCopyOption.REPLACE_EXISTING);
                System.load(library.toString());
            } catch (IOException | UnsatisfiedLinkError error) {
                attempts.add(library + " (extracted from the jar): " + error.getMessage());
                throw linkError("could not load " + LIBRARY_NAME, attempts);
            } finally {
                remove(library, directory);
            }
        } catch (IOException error) {
            attempts.add("extracting " + resource + ": " + error);
            throw linkError("could not load " + LIBRARY_NAME, attempts);
        }
    }

    private static Path createPrivateDirectory() throws IOException {
        String parent = System.getProperty(EXTRACT_DIR_PROPERTY);
        Path base = Paths.get(parent != null ? parent : System.getProperty("java.io.tmpdir"));
        if (FileSystems.getDefault().supportedFileAttributeViews().contains("posix")) {
            FileAttribute<?> ownerOnly = PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------"));
            return Files.createTempDirectory(base, LIBRARY_NAME + "-", ownerOnly);
        }
        return Files.createTempDirectory(base, LIBRARY_NAME + "-");
    }

    // A loaded library stays mapped after its file is deleted on POSIX systems; where the
    // platform refuses (Windows keeps loaded files open), delete at exit instead.
    private static void remove(Path library, Path directory) {
        for (Path path : new Path[] {library, directory}) {
            try {
                Files.deleteIfExists(path);
            } catch (IOException stillOpen) {
                path.toFile().deleteOnExit();
            }
        }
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
        StringBuilder message = new StringBuilder(what).append("; tried:");
        for (String attempt : attempts) message.append("\n  ").append(attempt);
        return new UnsatisfiedLinkError(message.toString());
    }
}
