package com.velmora.olvo.utils;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.velmora.olvo.testsupport.TestScans;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import org.junit.jupiter.api.Test;

/** The results as text: results made by the library, and the empty objects a caller may make. */
class ResultTextTest {
    @Test
    void analysisNamesEveryPeakFieldAndTheArraysByLength() {
        AlgoProcessResult result = ScanResultAnalysisAlgo.algoProcess(
                TestScans.withPeaks(1000f, 6000f, TestScans.windowCentres()));
        PeakInfo peak = result.pin120;
        String expectedPeak = "PeakInfo{findPeak=" + peak.findPeak + ", peakPos=" + peak.peakPos + ", peakStartPos="
                + peak.peakStartPos + ", peakEndPos=" + peak.peakEndPos + ", area=" + peak.area + "}";
        assertEquals(expectedPeak, peak.toString());
        String text = result.toString();
        assertEquals("AlgoProcessResult{displayData=float[250], input=float[1200], pin040=" + result.pin040
                + ", pin080=" + result.pin080 + ", pin120=" + expectedPeak + ", pin160=" + result.pin160
                + ", pin200=" + result.pin200 + "}", text);
    }

    @Test
    void adviceNamesItsThreeFields() {
        OptAlgoPreProcessResult advice =
                ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(TestScans.withPeaks(100f, 200f, 120), 5, 1500, 3000);
        assertEquals("OptAlgoPreProcessResult{code=" + advice.code + ", scanAgain=true, suggestScanGain="
                + advice.suggestScanGain + "}", advice.toString());
    }

    @Test
    void emptyObjectsPrintTheirDefaults() {
        assertEquals("AlgoProcessResult{displayData=null, input=null, pin040=null, pin080=null, pin120=null,"
                + " pin160=null, pin200=null}", new AlgoProcessResult().toString());
        assertEquals("PeakInfo{findPeak=false, peakPos=0, peakStartPos=0, peakEndPos=0, area=0.0}",
                new PeakInfo().toString());
    }
}
