package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/** The extracted copy is loaded only while its folder and file are the ones the loader created. */
class ExtractedLibraryTest {
    static final byte[] LIBRARY = {0x7f, 'E', 'L', 'F', 1, 2, 3};

    static ExtractedLibrary extract(Path parent) throws IOException {
        return ExtractedLibrary.extract(new ByteArrayInputStream(LIBRARY), parent, "libexample.so");
    }

    @Test
    void copiesIntoAnOwnerOnlyFolderAndRemovesIt(@TempDir Path parent) throws IOException {
        ExtractedLibrary extracted = extract(parent);
        assertEquals(parent.toRealPath(), extracted.directory.getParent());
        assertArrayEquals(LIBRARY, Files.readAllBytes(extracted.library));
        assertEquals(0700, ExtractedLibrary.identity(extracted.directory).mode() & 0777);
        assertEquals(0600, ExtractedLibrary.identity(extracted.library).mode() & 0777);
        extracted.requireUnchanged();
        extracted.remove();
        try (Stream<Path> left = Files.list(parent)) {
            assertEquals(List.of(), left.toList());
        }
    }

    /** What another process could do between the copy and the load. */
    enum Tampering {
        FILE_REPLACED {
            void apply(ExtractedLibrary extracted) throws IOException {
                Path other = Files.write(extracted.directory.resolve("other.so"), new byte[] {9});
                Files.move(other, extracted.library, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            }
        },
        FILE_MADE_READABLE_TO_ALL {
            void apply(ExtractedLibrary extracted) throws IOException {
                Files.setAttribute(extracted.library, "unix:mode", 0644);
            }
        },
        FOLDER_REPLACED {
            void apply(ExtractedLibrary extracted) throws IOException {
                Files.move(extracted.directory, extracted.directory.resolveSibling("moved-away"));
                Files.createDirectory(extracted.directory);
                Files.setAttribute(extracted.directory, "unix:mode", 0700);
                Files.write(extracted.library, LIBRARY);
                Files.setAttribute(extracted.library, "unix:mode", 0600);
            }
        },
        FOLDER_OPENED_TO_ALL {
            void apply(ExtractedLibrary extracted) throws IOException {
                Files.setAttribute(extracted.directory, "unix:mode", 0777);
            }
        };

        abstract void apply(ExtractedLibrary extracted) throws IOException;
    }

    @ParameterizedTest
    @EnumSource(Tampering.class)
    void refusesACopyThatChangedAfterItWasMade(Tampering tampering, @TempDir Path parent) throws IOException {
        ExtractedLibrary extracted = extract(parent);
        tampering.apply(extracted);
        IOException refusal = assertThrows(IOException.class, extracted::requireUnchanged);
        assertTrue(refusal.getMessage().contains("changed after it was created"), refusal.getMessage());
    }
}
