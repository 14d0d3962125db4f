// The natives of com.velmora.olvo.batch.ScanBatch: many scans per call through
// analyseScans and adviseScans, written straight into the Java arrays that
// ScanBatch made for the results. ScanBatch checks the arguments and names
// them; the checks here only keep a call that bypasses it from reading or
// writing out of bounds.
//
// The arrays are held critical (no copies) in stretches of a bounded number of
// scans and released between them, so that garbage collection waits at most
// for one stretch, about 2 ms of analysis. Within a stretch the analysing
// threads, the calling one among them, touch only the arrays' elements: none of
// them calls into the JVM, so holding the arrays while the calling thread waits
// for its helpers cannot block any Java thread for longer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include <scanalgo/bulk_analysis.hpp>

#include "com_velmora_olvo_batch_ScanBatch.h"
#include "batch_work.hpp"
#include "critical_arrays.hpp"
#include "java_bridge.hpp"

namespace {

using scanbatch::AnalysisArrays;
using scanbatch::CriticalArrays;
using scanbatch::requireLength;

constexpr std::size_t kSamples = static_cast<std::size_t>(scanalgo::kScanSampleCount);
constexpr std::size_t kPoints = static_cast<std::size_t>(scanalgo::kDisplayPointCount);
constexpr std::size_t kWindows = scanalgo::kPeakWindowCount;

// About 2 ms of analysis per thread and stretch (2 µs a scan), and at most this
// many scans in one stretch however many threads are asked for. Each stretch
// starts its threads anew and waits for the slowest, so shorter ones lose more
// to thread starts and to threads the machine is late to run.
constexpr std::size_t kScansPerThreadInStretch = 1024;
constexpr std::size_t kMostScansInStretch = 16384;
// Gain advice takes about 0.2 µs a scan, on the calling thread.
constexpr std::size_t kAdvicesInStretch = 4096;

// The Java arrays' elements are read and written as the core's types.
static_assert(sizeof(bool) == sizeof(jboolean), "Java boolean arrays are written as bool");
static_assert(sizeof(std::int32_t) == sizeof(jint) && sizeof(float) == sizeof(jfloat), "Java int and float");

std::size_t positiveCount(JNIEnv* env, jint value, const char* name) {
    if (value < 1) {
        scanjni::throwIllegalArgumentException(env, std::string(name) + " must be at least 1, got " +
                                                        std::to_string(value));
        throw scanjni::JavaExceptionPending{};
    }
    return static_cast<std::size_t>(value);
}

// At most as many scans as a Java array of floats holds: their samples, and so every length and
// offset below, then count within size_t in a 32-bit process too.
constexpr jint kMostScans = std::numeric_limits<jint>::max() / static_cast<jint>(kSamples);

std::size_t countArgument(JNIEnv* env, jint value) {
    const std::size_t count = positiveCount(env, value, "count");
    if (value > kMostScans) {
        scanjni::throwIllegalArgumentException(env, "count is " + std::to_string(value) + ": at most " +
                                                        std::to_string(kMostScans) + " scans of " +
                                                        std::to_string(kSamples) + " samples fit in a Java array");
        throw scanjni::JavaExceptionPending{};
    }
    return count;
}

void requireAnalysisArrays(JNIEnv* env, const AnalysisArrays& out, std::size_t count) {
    requireLength(env, out.display, count * kPoints, "display");
    requireLength(env, out.found, count * kWindows, "found");
    requireLength(env, out.peakPos, count * kWindows, "peakPos");
    requireLength(env, out.peakStartPos, count * kWindows, "peakStartPos");
    requireLength(env, out.peakEndPos, count * kWindows, "peakEndPos");
    requireLength(env, out.area, count * kWindows, "area");
}

void adviseInStretches(JNIEnv* env, scanalgo::GainVariant variant, jfloatArray scans, std::size_t count,
                       jintArray scanGain, jintArray signalThreshold, jintArray targetSignal, jintArray code,
                       jbooleanArray scanAgain, jintArray suggestScanGain) {
    requireLength(env, scans, count * kSamples, "scans");
    requireLength(env, scanGain, count, "scanGain");
    requireLength(env, signalThreshold, count, "signalThreshold");
    requireLength(env, targetSignal, count, "targetSignal");
    requireLength(env, code, count, "code");
    requireLength(env, scanAgain, count, "scanAgain");
    requireLength(env, suggestScanGain, count, "suggestScanGain");
    for (std::size_t first = 0; first < count; first += kAdvicesInStretch) {
        const std::size_t n = std::min(kAdvicesInStretch, count - first);
        const CriticalArrays held(env, {{scans, false},
                                        {scanGain, false},
                                        {signalThreshold, false},
                                        {targetSignal, false},
                                        {code, true},
                                        {scanAgain, true},
                                        {suggestScanGain, true}});
        const scanalgo::GainAdvices out{held.elements<std::int32_t>(4) + first,
                                        held.elements<bool>(5) + first,
                                        held.elements<std::int32_t>(6) + first};
        scanalgo::adviseScans(variant, held.elements<const float>(0) + first * kSamples, n,
                              held.elements<const std::int32_t>(1) + first, held.elements<const std::int32_t>(2) + first,
                              held.elements<const std::int32_t>(3) + first, out);
    }
}

}  // namespace

namespace scanbatch {

// Analyses `count` scans, from the Java array `scanArray` or, when it is null,
// from `directScans`, into the result arrays, one stretch at a time.
void analyseInStretches(JNIEnv* env, jfloatArray scanArray, const float* directScans, std::size_t count,
                        unsigned threads, const AnalysisArrays& out) {
    const std::size_t stretch =
        std::min<std::size_t>(threads, kMostScansInStretch / kScansPerThreadInStretch) * kScansPerThreadInStretch;
    for (std::size_t first = 0; first < count; first += stretch) {
        const std::size_t scans = std::min(stretch, count - first);
        const CriticalArrays held(env, {{out.display, true},
                                        {out.found, true},
                                        {out.peakPos, true},
                                        {out.peakStartPos, true},
                                        {out.peakEndPos, true},
                                        {out.area, true},
                                        {scanArray, false}});
        const float* from = scanArray != nullptr ? held.elements<const float>(6) : directScans;
        const std::size_t cell = first * kWindows;
        const scanalgo::ScanAnalyses rows{held.elements<float>(0) + first * kPoints,
                                          held.elements<bool>(1) + cell,
                                          held.elements<std::int32_t>(2) + cell,
                                          held.elements<std::int32_t>(3) + cell,
                                          held.elements<std::int32_t>(4) + cell,
                                          held.elements<float>(5) + cell};
        // A failure on any thread is rethrown here, after every thread has stopped;
        // leaving the scope releases the arrays before the guard throws it to Java.
        scanalgo::analyseScans(from + first * kSamples, scans, rows, threads);
    }
}

}  // namespace scanbatch

extern "C" {

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanBatch_analyseArray(
    JNIEnv* env, jclass, jfloatArray scans, jint count, jint threads, jfloatArray display, jbooleanArray found,
    jintArray peakPos, jintArray peakStartPos, jintArray peakEndPos, jfloatArray area) {
    scanjni::guardEntryPoint(env, [&] {
        const std::size_t scanCount = countArgument(env, count);
        const unsigned threadCount = static_cast<unsigned>(positiveCount(env, threads, "threads"));
        const AnalysisArrays out{display, found, peakPos, peakStartPos, peakEndPos, area};
        requireLength(env, scans, scanCount * kSamples, "scans");
        requireAnalysisArrays(env, out, scanCount);
        scanbatch::analyseInStretches(env, scans, nullptr, scanCount, threadCount, out);
    });
}

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanBatch_analyseBuffer(
    JNIEnv* env, jclass, jobject scans, jint firstSample, jint count, jint threads, jfloatArray display,
    jbooleanArray found, jintArray peakPos, jintArray peakStartPos, jintArray peakEndPos, jfloatArray area) {
    scanjni::guardEntryPoint(env, [&] {
        const std::size_t scanCount = countArgument(env, count);
        const unsigned threadCount = static_cast<unsigned>(positiveCount(env, threads, "threads"));
        const AnalysisArrays out{display, found, peakPos, peakStartPos, peakEndPos, area};
        requireAnalysisArrays(env, out, scanCount);
        if (scans == nullptr) {
            scanjni::throwNullPointerException(env, "scans is null");
            throw scanjni::JavaExceptionPending{};
        }
        // The address and capacity count floats from the buffer's start, not from its position.
        void* address = env->GetDirectBufferAddress(scans);
        const jlong capacity = env->GetDirectBufferCapacity(scans);
        scanjni::checkJniCall(env, true, "GetDirectBufferAddress");
        if (address == nullptr || capacity < 0) {
            scanjni::throwIllegalArgumentException(env, "scans must be a direct buffer");
            throw scanjni::JavaExceptionPending{};
        }
        if (reinterpret_cast<std::uintptr_t>(address) % alignof(float) != 0) {
            scanjni::throwIllegalArgumentException(env, "scans must start at an address that is a multiple of 4");
            throw scanjni::JavaExceptionPending{};
        }
        if (firstSample < 0 || static_cast<std::size_t>(capacity) < static_cast<std::size_t>(firstSample) ||
            static_cast<std::size_t>(capacity) - static_cast<std::size_t>(firstSample) < scanCount * kSamples) {
            scanjni::throwIllegalArgumentException(env, "scans holds fewer than " + std::to_string(scanCount) +
                                                            " scans from sample " + std::to_string(firstSample));
            throw scanjni::JavaExceptionPending{};
        }
        const float* samples = static_cast<const float*>(address) + firstSample;
        scanbatch::analyseInStretches(env, nullptr, samples, scanCount, threadCount, out);
    });
}

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanBatch_adviseArray(
    JNIEnv* env, jclass, jboolean tScan, jfloatArray scans, jint count, jintArray scanGain, jintArray signalThreshold,
    jintArray targetSignal, jintArray code, jbooleanArray scanAgain, jintArray suggestScanGain) {
    scanjni::guardEntryPoint(env, [&] {
        const std::size_t scanCount = countArgument(env, count);
        adviseInStretches(env, tScan ? scanalgo::GainVariant::T : scanalgo::GainVariant::F, scans, scanCount, scanGain,
                          signalThreshold, targetSignal, code, scanAgain, suggestScanGain);
    });
}

}  // extern "C"
