package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class NativePlatformTest {
    // Java's os.name/os.arch and CMake's CMAKE_SYSTEM_NAME/CMAKE_SYSTEM_PROCESSOR spellings alike.
    @ParameterizedTest(name = "{0} / {1}")
    @CsvSource({
        "Linux,      amd64,   linux-x86_64,   libmarvesta-opt-algo-java-lib.so",
        "Linux,      x86_64,  linux-x86_64,   libmarvesta-opt-algo-java-lib.so",
        "Linux,      aarch64, linux-aarch64,  libmarvesta-opt-algo-java-lib.so",
        "Linux,      arm64,   linux-aarch64,  libmarvesta-opt-algo-java-lib.so",
        "Linux,      ppc64le, linux-ppc64le,  libmarvesta-opt-algo-java-lib.so",
        "Linux,      s390x,   linux-s390x,    libmarvesta-opt-algo-java-lib.so",
        "Linux,      riscv64, linux-riscv64,  libmarvesta-opt-algo-java-lib.so",
        "Linux,      arm,     linux-armhf,    libmarvesta-opt-algo-java-lib.so",
        "Linux,      armv7l,  linux-armhf,    libmarvesta-opt-algo-java-lib.so",
        "Windows 10, amd64,   windows-x86_64, marvesta-opt-algo-java-lib.dll",
        "Windows 11, x86_64,  windows-x86_64, marvesta-opt-algo-java-lib.dll",
        "Windows,    AMD64,   windows-x86_64, marvesta-opt-algo-java-lib.dll",
        "Windows 10, x86,     windows-x86,    marvesta-opt-algo-java-lib.dll",
        "Windows,    i686,    windows-x86,    marvesta-opt-algo-java-lib.dll",
        "Mac OS X,   aarch64, macos-aarch64,  libmarvesta-opt-algo-java-lib.dylib",
        "Darwin,     arm64,   macos-aarch64,  libmarvesta-opt-algo-java-lib.dylib",
        "FreeBSD,    amd64,   freebsd-x86_64, libmarvesta-opt-algo-java-lib.so",
    })
    void namesTheFolderAndTheFileOfEachPlatform(String os, String arch, String folder, String file) {
        assertEquals(folder, NativePlatform.folder(os, arch));
        assertEquals(file, NativePlatform.libraryFile(os, NativeLibraryLoader.LIBRARY_NAME));
        assertEquals("native/" + folder + "/" + file, NativePlatform.resource(os, arch, NativeLibraryLoader.LIBRARY_NAME));
    }

    @Test
    void theRunningJvmsFileNameIsTheJvmsOwn() {
        assertEquals(System.mapLibraryName(NativeLibraryLoader.LIBRARY_NAME),
                NativePlatform.currentLibraryFile(NativeLibraryLoader.LIBRARY_NAME));
    }

    @Test
    void refusesUnnamedPlatforms() {
        assertThrows(IllegalArgumentException.class, () -> NativePlatform.folder("", "amd64"));
        assertThrows(IllegalArgumentException.class, () -> NativePlatform.folder("Linux", null));
    }
}
