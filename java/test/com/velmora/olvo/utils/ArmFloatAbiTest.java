package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class ArmFloatAbiTest {
    // An ELF header: class (1: 32-bit, 2: 64-bit), machine (40: ARM, 62: x86-64), flags.
    private static byte[] header(int elfClass, int machine, int flags) {
        byte[] header = new byte[52];
        header[0] = 0x7f;
        header[1] = 'E';
        header[2] = 'L';
        header[3] = 'F';
        header[4] = (byte) elfClass;
        header[5] = 1; // little-endian
        header[18] = (byte) machine;
        for (int i = 0; i < 4; i++) header[36 + i] = (byte) (flags >>> (8 * i));
        return header;
    }

    @ParameterizedTest(name = "class {0}, machine {1}, flags {2}")
    @CsvSource({
        // Debian's armhf java: EABI 5, hard-float.
        "1, 40, 0x05000400, ",
        // Debian's armel java: EABI 5, soft-float.
        "1, 40, 0x05000200, 0x05000200",
        // An EABI 4 program says neither: it is soft-float.
        "1, 40, 0x04000000, 0x04000000",
        // Not ARM: not judged.
        "2, 62, 0x00000000, ",
    })
    void refusesOnlySoftFloatArm(int elfClass, int machine, String flags, String refusedFlags) {
        String refusal = ArmFloatAbi.refusal(header(elfClass, machine, Integer.decode(flags)));
        if (refusedFlags == null) {
            assertNull(refusal);
        } else {
            assertEquals("is built for hard-float ARM (armhf) and this JVM is soft-float ARM (armel: ELF flags "
                    + refusedFlags + " lack the hard-float bit 0x400)", refusal);
        }
    }

    @Test
    void leavesUnreadableHeadersUnjudged() {
        assertNull(ArmFloatAbi.refusal(null));
        assertNull(ArmFloatAbi.refusal(new byte[10]));
        byte[] notElf = header(1, 40, 0x05000200);
        notElf[1] = 'X';
        assertNull(ArmFloatAbi.refusal(notElf));
    }

    // Every JVM the tests run under (this machine's, the emulated armhf one) can take its library.
    @Test
    void theRunningJvmIsNotRefused() {
        assertNull(ArmFloatAbi.currentRefusal());
        if (System.getProperty("os.arch").equals("arm")) {
            assertTrue(NativePlatform.currentFolder().equals("linux-armhf"));
        }
    }
}
