// The natives of com.velmora.olvo.batch.ScanBatch: many scans per call through
// analyseScans and adviseScans, written straight into the Java arrays that
// ScanBatch made for the results. ScanBatch checks the arguments and names
// them; the checks here only keep a call that bypasses it from reading or
// writing out of bounds.
//
// The Java arrays are copied in and out in blocks, never held while the scans are analysed or
// advised (batch_work.cpp says why).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <scanalgo/bulk_analysis.hpp>

#include "com_velmora_olvo_batch_ScanBatch.h"
#include "batch_work.hpp"
#include "critical_arrays.hpp"  // requireLength
#include "java_bridge.hpp"

namespace {

using scanbatch::AnalysisArrays;
using scanbatch::requireLength;

using scanalgo::kScanSamples;
using scanalgo::kDisplayPoints;
constexpr std::size_t kWindows = scanalgo::kPeakWindowCount;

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
constexpr jint kMostScans = std::numeric_limits<jint>::max() / static_cast<jint>(kScanSamples);

std::size_t countArgument(JNIEnv* env, jint value) {
    const std::size_t count = positiveCount(env, value, "count");
    if (value > kMostScans) {
        scanjni::throwIllegalArgumentException(env, "count is " + std::to_string(value) + ": at most " +
                                                        std::to_string(kMostScans) + " scans of " +
                                                        std::to_string(kScanSamples) + " samples fit in a Java array");
        throw scanjni::JavaExceptionPending{};
    }
    return count;
}

void requireAnalysisArrays(JNIEnv* env, const AnalysisArrays& out, std::size_t count) {
    requireLength(env, out.display, count * kDisplayPoints, "display");
    requireLength(env, out.found, count * kWindows, "found");
    requireLength(env, out.peakPos, count * kWindows, "peakPos");
    requireLength(env, out.peakStartPos, count * kWindows, "peakStartPos");
    requireLength(env, out.peakEndPos, count * kWindows, "peakEndPos");
    requireLength(env, out.area, count * kWindows, "area");
}

void adviseInBlocks(JNIEnv* env, scanalgo::GainVariant variant, jfloatArray scans, std::size_t count,
                    jintArray scanGain, jintArray signalThreshold, jintArray targetSignal, jintArray code,
                    jbooleanArray scanAgain, jintArray suggestScanGain) {
    requireLength(env, scans, count * kScanSamples, "scans");
    requireLength(env, scanGain, count, "scanGain");
    requireLength(env, signalThreshold, count, "signalThreshold");
    requireLength(env, targetSignal, count, "targetSignal");
    requireLength(env, code, count, "code");
    requireLength(env, scanAgain, count, "scanAgain");
    requireLength(env, suggestScanGain, count, "suggestScanGain");
    const std::size_t block = std::min(scanbatch::kMostScansPerCopy, count);
    std::vector<float> samples(block * kScanSamples);
    std::vector<std::int32_t> in(3 * block);
    std::vector<std::int32_t> codes(block);
    std::unique_ptr<bool[]> again = std::make_unique<bool[]>(block);
    std::vector<std::int32_t> gains(block);
    for (std::size_t first = 0; first < count; first += block) {
        const std::size_t n = std::min(block, count - first);
        const jsize at = static_cast<jsize>(first);
        const jsize values = static_cast<jsize>(n);
        env->GetFloatArrayRegion(scans, static_cast<jsize>(first * kScanSamples), static_cast<jsize>(n * kScanSamples),
                                 samples.data());
        env->GetIntArrayRegion(scanGain, at, values, scanbatch::asJint(in.data()));
        env->GetIntArrayRegion(signalThreshold, at, values, scanbatch::asJint(in.data() + block));
        env->GetIntArrayRegion(targetSignal, at, values, scanbatch::asJint(in.data() + 2 * block));
        scanjni::checkJniCall(env, true, "Get…ArrayRegion");
        scanalgo::adviseScans(variant, samples.data(), n, in.data(), in.data() + block, in.data() + 2 * block,
                              {codes.data(), again.get(), gains.data()});
        env->SetIntArrayRegion(code, at, values, scanbatch::asJint(codes.data()));
        env->SetBooleanArrayRegion(scanAgain, at, values, reinterpret_cast<const jboolean*>(again.get()));
        env->SetIntArrayRegion(suggestScanGain, at, values, scanbatch::asJint(gains.data()));
        scanjni::checkJniCall(env, true, "Set…ArrayRegion");
    }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanBatch_analyseArray(
    JNIEnv* env, jclass, jfloatArray scans, jint count, jint threads, jfloatArray display, jbooleanArray found,
    jintArray peakPos, jintArray peakStartPos, jintArray peakEndPos, jfloatArray area) {
    scanjni::guardEntryPoint(env, [&] {
        const std::size_t scanCount = countArgument(env, count);
        const unsigned threadCount = static_cast<unsigned>(positiveCount(env, threads, "threads"));
        const AnalysisArrays out{display, found, peakPos, peakStartPos, peakEndPos, area};
        requireLength(env, scans, scanCount * kScanSamples, "scans");
        requireAnalysisArrays(env, out, scanCount);
        scanbatch::analyseIntoArrays(env, scans, nullptr, scanCount, threadCount, out);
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
            static_cast<std::size_t>(capacity) - static_cast<std::size_t>(firstSample) < scanCount * kScanSamples) {
            scanjni::throwIllegalArgumentException(env, "scans holds fewer than " + std::to_string(scanCount) +
                                                            " scans from sample " + std::to_string(firstSample));
            throw scanjni::JavaExceptionPending{};
        }
        const float* samples = static_cast<const float*>(address) + firstSample;
        scanbatch::analyseIntoArrays(env, nullptr, samples, scanCount, threadCount, out);
    });
}

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanBatch_adviseArray(
    JNIEnv* env, jclass, jboolean tScan, jfloatArray scans, jint count, jintArray scanGain, jintArray signalThreshold,
    jintArray targetSignal, jintArray code, jbooleanArray scanAgain, jintArray suggestScanGain) {
    scanjni::guardEntryPoint(env, [&] {
        const std::size_t scanCount = countArgument(env, count);
        adviseInBlocks(env, tScan ? scanalgo::GainVariant::T : scanalgo::GainVariant::F, scans, scanCount, scanGain,
                          signalThreshold, targetSignal, code, scanAgain, suggestScanGain);
    });
}

}  // extern "C"
