package com.example.scanapp;

import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;

/** Analyses a scan with one peak, on the centre of the middle window, and prints the result (also through ScanBatch). */
public class ScanApp {
    public static void main(String[] args) {
        float[] scan = new float[1200];
        for (int r = 0; r < scan.length; r++) {
            double distance = r - (4.8 * 120 + 2.3);
            scan[r] = (float) (1000 + 6000 * Math.exp(-distance * distance / 450.0));
        }
        System.out.println(ScanResultAnalysisAlgo.algoProcess(scan));
        ScanBatch.Analyses batch = ScanBatch.analyse(scan, 2);
        System.out.println("ScanBatch: findPeak=" + batch.found[2] + ", peakPos=" + batch.peakPos[2]);
    }
}
