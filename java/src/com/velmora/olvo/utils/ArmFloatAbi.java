package com.velmora.olvo.utils;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Paths;

/**
 * Whether a 32-bit ARM Linux process passes floating-point values in VFP registers (armhf, the
 * platform the jar carries) or in integer registers (armel, soft-float): both JVMs say {@code
 * os.arch=arm}, and a library of one cannot be called from the other. Told from the flags of the
 * running program's ELF header ({@code /proc/self/exe}), which the linker sets from the calling
 * convention of every object it joined.
 */
final class ArmFloatAbi {
    private static final int HEADER_BYTES = 52;
    private static final int EM_ARM = 40;
    private static final int EF_ARM_ABI_FLOAT_HARD = 0x400;

    private ArmFloatAbi() {}

    /**
     * Why the armhf library cannot load in this process, or {@code null} when it can or this is not
     * known (the program's header is unreadable or not a 32-bit ARM one).
     */
    static String currentRefusal() {
        return refusal(currentHeader());
    }

    /** The refusal for the ELF header {@code header}, as {@link #currentRefusal()}. */
    static String refusal(byte[] header) {
        if (!isArmHeader(header)) return null;
        int flags = (header[36] & 0xff) | (header[37] & 0xff) << 8 | (header[38] & 0xff) << 16 | (header[39] & 0xff) << 24;
        if ((flags & EF_ARM_ABI_FLOAT_HARD) != 0) return null;
        return String.format("is built for hard-float ARM (armhf) and this JVM is soft-float ARM (armel: ELF flags 0x%08x"
                + " lack the hard-float bit 0x%x)", flags, EF_ARM_ABI_FLOAT_HARD);
    }

    // A little-endian 32-bit ELF header of machine ARM.
    private static boolean isArmHeader(byte[] header) {
        return header != null && header.length >= HEADER_BYTES && header[0] == 0x7f && header[1] == 'E'
                && header[2] == 'L' && header[3] == 'F' && header[4] == 1 && header[5] == 1
                && ((header[18] & 0xff) | (header[19] & 0xff) << 8) == EM_ARM;
    }

    private static byte[] currentHeader() {
        try (InputStream in = Files.newInputStream(Paths.get("/proc/self/exe"))) {
            return in.readNBytes(HEADER_BYTES);
        } catch (IOException | SecurityException error) {
            return null;
        }
    }
}
