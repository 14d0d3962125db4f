package com.velmora.olvo.utils;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.channels.Channels;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.EnumSet;
import java.util.Map;
import java.util.Objects;

/**
 * A bundled library copied into a new owner-only folder, in a parent that no other user can
 * tamper with: every folder from the root down to the parent that others may write must be sticky
 * and belong to this user or root, or another user could swap the library in before it is loaded.
 * Where the file system has no Unix attributes (Windows), the folder is created plainly.
 */
final class ExtractedLibrary {
    static final String FOLDER_PREFIX = NativeLibraryLoader.LIBRARY_NAME + "-";
    private static final boolean UNIX = FileSystems.getDefault().supportedFileAttributeViews().contains("unix");
    private static final int WRITABLE_BY_OTHERS = 0022;
    private static final int STICKY = 01000;
    private static final int ROOT = 0;
    static final int ANY_OWNER = -1;

    /** A file as created: its identity on the file system, its owner and its mode. */
    record Identity(Object fileKey, int uid, int mode) {}

    final Path directory;
    final Path library;
    private final Identity createdDirectory;
    private final Identity createdLibrary;

    private ExtractedLibrary(Path directory, Identity createdDirectory, Path library, Identity createdLibrary) {
        this.directory = directory;
        this.createdDirectory = createdDirectory;
        this.library = library;
        this.createdLibrary = createdLibrary;
    }

    /**
     * The folder to extract into: {@value NativeLibraryLoader#EXTRACT_DIR_PROPERTY} when set, else
     * {@code java.io.tmpdir}, made absolute. An empty value is refused.
     */
    static Path parentFolder() throws IOException {
        String named = System.getProperty(NativeLibraryLoader.EXTRACT_DIR_PROPERTY);
        String property = named != null ? NativeLibraryLoader.EXTRACT_DIR_PROPERTY : "java.io.tmpdir";
        String value = named != null ? named : System.getProperty("java.io.tmpdir");
        if (value == null || value.isEmpty()) {
            throw new IOException(property + " is empty: set it to the folder to extract the library into");
        }
        try {
            return Paths.get(value).toAbsolutePath();
        } catch (InvalidPathException error) {
            throw new IOException(property + " is not a usable path: " + error.getMessage(), error);
        }
    }

    /** Copies {@code bundled} to {@code fileName} in a new folder inside {@code parent}. */
    static ExtractedLibrary extract(InputStream bundled, Path parent, String fileName) throws IOException {
        Path realParent = parent.toRealPath();
        if (!UNIX) {
            Path directory = Files.createTempDirectory(realParent, FOLDER_PREFIX);
            Path library = directory.resolve(fileName);
            Files.copy(bundled, library);
            return new ExtractedLibrary(directory, null, library, null);
        }
        // Our own uid is known once we own a file: the owners of sticky folders are checked after.
        requireNoOtherUserCanReplace(realParent, ANY_OWNER);
        Path directory = Files.createTempDirectory(realParent, FOLDER_PREFIX, permissions("rwx------"));
        Path library = directory.resolve(fileName);
        try {
            Identity createdDirectory = identity(directory);
            requireNoOtherUserCanReplace(realParent, createdDirectory.uid());
            Identity createdLibrary;
            try (OutputStream out = Channels.newOutputStream(Files.newByteChannel(library,
                    EnumSet.of(StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE), permissions("rw-------")))) {
                createdLibrary = identity(library);
                bundled.transferTo(out);
            }
            return new ExtractedLibrary(directory, createdDirectory, library, createdLibrary);
        } catch (IOException | RuntimeException error) {
            remove(library, directory);
            throw error;
        }
    }

    /** Refuses to go on when the folder or the file is no longer the one created, or has changed owner or mode. */
    void requireUnchanged() throws IOException {
        if (createdDirectory == null) return;
        requireSame(directory, createdDirectory);
        requireSame(library, createdLibrary);
    }

    /** Deletes the copy; a loaded library stays mapped. Where the platform keeps it open, at exit. */
    void remove() {
        remove(library, directory);
    }

    static Identity identity(Path path) throws IOException {
        Map<String, Object> attributes = Files.readAttributes(path, "unix:fileKey,uid,mode", LinkOption.NOFOLLOW_LINKS);
        return new Identity(attributes.get("fileKey"), (Integer) attributes.get("uid"), (Integer) attributes.get("mode"));
    }

    /**
     * Every folder from {@code realParent} up to the root: writable by others only if sticky and
     * owned by {@code ownUid} or root ({@link #ANY_OWNER}: sticky is enough).
     */
    static void requireNoOtherUserCanReplace(Path realParent, int ownUid) throws IOException {
        for (Path folder = realParent; folder != null; folder = folder.getParent()) {
            Identity identity = identity(folder);
            if ((identity.mode() & WRITABLE_BY_OTHERS) == 0) continue;
            String problem;
            if ((identity.mode() & STICKY) == 0) {
                problem = "can be written by other users and has no sticky bit";
            } else if (ownUid != ANY_OWNER && identity.uid() != ownUid && identity.uid() != ROOT) {
                problem = "can be written by other users and belongs to user " + identity.uid() + ", neither you nor root";
            } else {
                continue;
            }
            String where = folder.equals(realParent) ? folder.toString() : folder + " (above " + realParent + ")";
            throw new IOException(String.format("%s %s (mode %04o), so another user could replace the library "
                    + "before it is loaded; refusing to extract there", where, problem, identity.mode() & 07777));
        }
    }

    private static void requireSame(Path path, Identity created) throws IOException {
        Identity now = identity(path);
        if (!Objects.equals(now.fileKey(), created.fileKey()) || now.uid() != created.uid() || now.mode() != created.mode()) {
            throw new IOException(String.format("%s changed after it was created (file %s, owner %d, mode %04o; "
                    + "now file %s, owner %d, mode %04o): refusing to load it", path, created.fileKey(), created.uid(),
                    created.mode() & 07777, now.fileKey(), now.uid(), now.mode() & 07777));
        }
    }

    private static FileAttribute<?> permissions(String permissions) {
        return PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions));
    }

    private static void remove(Path library, Path directory) {
        for (Path path : new Path[] {library, directory}) {
            try {
                Files.deleteIfExists(path);
            } catch (IOException stillOpen) {
                path.toFile().deleteOnExit();
            }
        }
    }
}
