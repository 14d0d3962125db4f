// The floor of the end-to-end benchmark: what every call of the shipped library
// costs without any analysis. The samples are converted by the same code, into
// the same per-thread storage for algoProcess, and the results built by the
// same code, the contract's way, from fixed values. Also ScanBatch's analysis the way it
// was before it copied its arrays, to measure what the copies cost. Benchmark-only; never shipped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <scanalgo/bulk_analysis.hpp>

#include "com_velmora_olvo_bench_FloorNatives.h"
#include "call_storage.hpp"
#include "critical_arrays.hpp"
#include "java_bridge.hpp"
#include "result_objects.hpp"

namespace {

// A fixed display curve of the real length, so the same array sizes cross.
const scanalgo::SampleVector& fixedDisplayCurve() {
    static const scanalgo::SampleVector curve = [] {
        scanalgo::SampleVector values(static_cast<std::size_t>(scanalgo::kDisplayPointCount));
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1000.0f + static_cast<float>(i % 7);
        return values;
    }();
    return curve;
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_bench_FloorNatives_algoProcessFloor(JNIEnv* env, jclass,
                                                                                  jfloatArray samples) {
    return scanjni::guardEntryPoint(env, [&] {
        scanjni::ScanCallStorage& storage = scanjni::threadScanCallStorage();
        scanjni::copySamples(env, samples, scanjni::sampleCount(env, samples), storage.samples);
        scanalgo::AlgoResult& result = storage.result;
        result.input = std::move(storage.samples);
        result.displayData = fixedDisplayCurve();
        const scanalgo::PeakResult peak{true, 1234.5f, 120, 105, 135};
        result.pin040 = result.pin080 = result.pin120 = result.pin160 = result.pin200 = peak;
        const jobject object = scanjni::createAlgoProcessResult(env, result);
        storage.samples = std::move(result.input);
        return object;
    });
}

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_bench_FloorNatives_gainAdviceFloor(JNIEnv* env, jclass,
                                                                                 jfloatArray samples, jint scanGain,
                                                                                 jint, jint) {
    return scanjni::guardEntryPoint(env, [&] {
        const scanalgo::SampleVector originVal = scanjni::toSampleVector(env, samples);
        const scanalgo::PreProcessResult advice{true, std::clamp(scanGain, 1, 255)};
        return scanjni::createOptAlgoPreProcessResult(env, scanalgo::kDone, advice);
    });
}

// Only the conversion, no result: splits the floor into conversion and result objects.
JNIEXPORT jobject JNICALL Java_com_velmora_olvo_bench_FloorNatives_conversionOnly(JNIEnv* env, jclass,
                                                                                jfloatArray samples) {
    return scanjni::guardEntryPoint(env, [&]() -> jobject {
        scanjni::ScanCallStorage& storage = scanjni::threadScanCallStorage();
        scanjni::copySamples(env, samples, scanjni::sampleCount(env, samples), storage.samples);
        return nullptr;
    });
}

// The conversion and the analysis without the result objects: with conversionOnly,
// what the analysis itself costs inside the JVM.
JNIEXPORT jobject JNICALL Java_com_velmora_olvo_bench_FloorNatives_analysisOnly(JNIEnv* env, jclass,
                                                                              jfloatArray samples) {
    return scanjni::guardEntryPoint(env, [&]() -> jobject {
        scanjni::ScanCallStorage& storage = scanjni::threadScanCallStorage();
        scanjni::copySamples(env, samples, scanjni::sampleCount(env, samples), storage.samples);
        scanalgo::processScan(std::move(storage.samples), &storage.result);
        storage.samples = std::move(storage.result.input);
        return nullptr;
    });
}

// ScanBatch.analyse as it was: the arrays held critical (GetPrimitiveArrayCritical) and analysed in
// place, in stretches of 1024 scans per thread and at most 16,384.
JNIEXPORT void JNICALL Java_com_velmora_olvo_bench_FloorNatives_analyseHeldCritical(
    JNIEnv* env, jclass, jfloatArray scans, jint count, jint threads, jfloatArray display, jbooleanArray found,
    jintArray peakPos, jintArray peakStartPos, jintArray peakEndPos, jfloatArray area) {
    scanjni::guardEntryPoint(env, [&] {
        constexpr std::size_t kSamples = static_cast<std::size_t>(scanalgo::kScanSampleCount);
        constexpr std::size_t kPoints = static_cast<std::size_t>(scanalgo::kDisplayPointCount);
        constexpr std::size_t kWindows = scanalgo::kPeakWindowCount;
        const std::size_t scanCount = static_cast<std::size_t>(std::max(count, 0));
        scanbatch::requireLength(env, scans, scanCount * kSamples, "scans");
        scanbatch::requireLength(env, display, scanCount * kPoints, "display");
        for (jarray cells : {static_cast<jarray>(found), static_cast<jarray>(peakPos), static_cast<jarray>(peakStartPos),
                             static_cast<jarray>(peakEndPos), static_cast<jarray>(area)}) {
            scanbatch::requireLength(env, cells, scanCount * kWindows, "peaks");
        }
        const unsigned threadCount = static_cast<unsigned>(std::max(threads, 1));
        const std::size_t stretch = std::min<std::size_t>(threadCount, 16) * 1024;
        for (std::size_t first = 0; first < scanCount; first += stretch) {
            const std::size_t n = std::min(stretch, scanCount - first);
            const scanbatch::CriticalArrays held(env, {{display, true}, {found, true}, {peakPos, true},
                                                       {peakStartPos, true}, {peakEndPos, true}, {area, true},
                                                       {scans, false}});
            const std::size_t cell = first * kWindows;
            const scanalgo::ScanAnalyses rows{held.elements<float>(0) + first * kPoints, held.elements<bool>(1) + cell,
                                              held.elements<std::int32_t>(2) + cell, held.elements<std::int32_t>(3) + cell,
                                              held.elements<std::int32_t>(4) + cell, held.elements<float>(5) + cell};
            scanalgo::analyseScans(held.elements<const float>(6) + first * kSamples, n, rows, threadCount);
        }
    });
}

}  // extern "C"
