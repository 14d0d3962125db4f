package com.velmora.olvo.utils;

import java.util.Locale;

/**
 * The one rule for where a platform's library sits in the jar: {@code native/<os>-<arch>/<file>}.
 * The loader applies it to the running JVM; the build runs this file's {@code main} with CMake's
 * system and processor names, so that both always agree.
 */
final class NativePlatform {
    private NativePlatform() {}

    /**
     * The folder for an operating system and processor as Java ({@code os.name}, {@code os.arch}) or
     * CMake ({@code CMAKE_SYSTEM_NAME}, {@code CMAKE_SYSTEM_PROCESSOR}) names them, such as
     * {@code linux-x86_64}, {@code linux-aarch64}, {@code linux-ppc64le}, {@code linux-s390x},
     * {@code linux-riscv64}, {@code linux-armhf}, {@code windows-x86_64} or {@code windows-x86} (the
     * {@code os.arch} names of the JDKs of those processors, and of CMake's). 32-bit ARM is
     * {@code armhf}, the hard-float one: a soft-float (armel) JVM says {@code arm} too, and the
     * loader refuses it (see {@link ArmFloatAbi}).
     */
    static String folder(String osName, String osArch) {
        return os(osName) + "-" + arch(osArch);
    }

    /** The file name of library {@code name} on that operating system, as System.mapLibraryName gives it. */
    static String libraryFile(String osName, String name) {
        return switch (os(osName)) {
            case "windows" -> name + ".dll";
            case "macos" -> "lib" + name + ".dylib";
            default -> "lib" + name + ".so";
        };
    }

    /** The library's path inside the jar. */
    static String resource(String osName, String osArch, String name) {
        return "native/" + folder(osName, osArch) + "/" + libraryFile(osName, name);
    }

    static String currentFolder() {
        return folder(System.getProperty("os.name"), System.getProperty("os.arch"));
    }

    static String currentLibraryFile(String name) {
        return libraryFile(System.getProperty("os.name"), name);
    }

    static String currentResource(String name) {
        return resource(System.getProperty("os.name"), System.getProperty("os.arch"), name);
    }

    private static String os(String osName) {
        requireNamed(osName, "operating system");
        String os = osName.toLowerCase(Locale.ROOT);
        if (os.startsWith("windows")) return "windows";
        if (os.startsWith("mac") || os.equals("darwin")) return "macos";
        return os.replaceAll("[^a-z0-9]", "");
    }

    private static String arch(String osArch) {
        requireNamed(osArch, "processor");
        String arch = osArch.toLowerCase(Locale.ROOT);
        return switch (arch) {
            case "x86_64", "amd64", "x64", "x86-64" -> "x86_64";
            case "aarch64", "arm64" -> "aarch64";
            case "ppc64le", "powerpc64le" -> "ppc64le";
            case "s390x" -> "s390x";
            case "riscv64" -> "riscv64";
            case "arm", "armv7l", "armv7", "armhf" -> "armhf";
            case "x86", "i386", "i486", "i586", "i686" -> "x86";
            default -> arch.replaceAll("[^a-z0-9_]", "");
        };
    }

    private static void requireNamed(String value, String what) {
        if (value == null || value.isBlank()) {
            throw new IllegalArgumentException("the " + what + " has no name: '" + value + "'");
        }
    }

    /** {@code java NativePlatform.java SYSTEM PROCESSOR NAME} prints the folder and the file name. */
    public static void main(String[] args) {
        if (args.length != 3) {
            System.err.println("usage: java NativePlatform.java SYSTEM PROCESSOR LIBRARY-NAME");
            System.exit(2);
        }
        System.out.println(folder(args[0], args[1]) + " " + libraryFile(args[0], args[2]));
    }
}
