// The analysis of many scans into the Java arrays of a ScanBatch.Analyses, for the natives of
// ScanBatch (scans from a Java array or a direct buffer).
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

namespace scanbatch {

// The most scans copied between a Java array and native memory at a time: 77 KB of samples, which
// stay in the thread's cache and take some microseconds to copy, while a collection waits.
constexpr std::size_t kMostScansPerCopy = 16;

// The core's int32 values as the JNI's jint, which is `long` on Windows: the same 32 bits, copied
// by the JVM as bytes.
static_assert(sizeof(std::int32_t) == sizeof(jint), "Java int");
inline jint* asJint(std::int32_t* values) { return reinterpret_cast<jint*>(values); }
inline const jint* asJint(const std::int32_t* values) { return reinterpret_cast<const jint*>(values); }

struct AnalysisArrays {
    jfloatArray display;
    jbooleanArray found;
    jintArray peakPos;
    jintArray peakStartPos;
    jintArray peakEndPos;
    jfloatArray area;
};

// Analyses `count` scans, from the Java array `scanArray` or, when it is null, from
// `directScans`, into the result arrays (of at least `count` scans), on up to `threads` threads
// (as scanalgo::analyseScans counts them, and fewer for few scans), the calling thread one of them.
void analyseIntoArrays(JNIEnv* env, jfloatArray scanArray, const float* directScans, std::size_t count,
                       unsigned threads, const AnalysisArrays& out);

}  // namespace scanbatch
