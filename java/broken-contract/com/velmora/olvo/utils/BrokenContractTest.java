package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

class BrokenContractTest {
    @Test
    void missingFieldSurfacesAsNoSuchFieldError() {
        float[] scan = new float[1200];
        NoSuchFieldError f = assertThrows(NoSuchFieldError.class,
                () -> ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(scan, 100, 3000, 3000));
        assertTrue(f.getMessage().contains("suggestScanGain"), f.getMessage());
        assertThrows(NoSuchFieldError.class,
                () -> ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(scan, 100, 3000, 3000));
    }

    @Test
    void missingConstructorSurfacesAsNoSuchMethodError() {
        assertThrows(NoSuchMethodError.class, () -> ScanResultAnalysisAlgo.algoProcess(new float[1200]));
    }

    @Test
    void theLibraryKeepsWorkingAfterwards() {
        for (int i = 0; i < 3; i++) {
            assertThrows(NoSuchFieldError.class,
                    () -> ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(new float[1200], 1, 1, 1));
        }
    }
}
