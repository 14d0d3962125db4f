/** The scan analysis library for Java: ScanResultAnalysisAlgo, ScanBatch and their native libraries. */
module com.velmora.olvo {
    exports com.velmora.olvo.utils;
    exports com.velmora.olvo.batch;
}
