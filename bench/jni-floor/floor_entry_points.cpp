// The floor of the end-to-end benchmark: what every call of the shipped library
// costs without any analysis. The samples are converted by the same code, into
// the same per-thread storage for algoProcess, and the results built by the
// same code, the contract's way, from fixed values. Benchmark-only; never shipped.
#include <algorithm>
#include <utility>

#include "com_velmora_olvo_bench_FloorNatives.h"
#include "call_storage.hpp"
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

}  // extern "C"
