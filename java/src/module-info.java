/** The scan analysis library for Java: ScanResultAnalysisAlgo and its native library. */
module com.velmora.olvo {
    exports com.velmora.olvo.utils;
}
