// The analysis of many scans into the Java arrays of a ScanBatch.Analyses, shared by the natives
// of ScanBatch (scans from Java) and of ScanChunks (scans parsed from a chunk of a file).
#pragma once

#include <jni.h>

#include <cstddef>

namespace scanbatch {

struct AnalysisArrays {
    jfloatArray display;
    jbooleanArray found;
    jintArray peakPos;
    jintArray peakStartPos;
    jintArray peakEndPos;
    jfloatArray area;
};

// Analyses `count` scans, from the Java array `scanArray` or, when it is null, from
// `directScans`, into the result arrays (of at least `count` scans), one stretch at a time.
void analyseInStretches(JNIEnv* env, jfloatArray scanArray, const float* directScans, std::size_t count,
                        unsigned threads, const AnalysisArrays& out);

}  // namespace scanbatch
