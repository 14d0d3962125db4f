// The three exported functions: convert the samples, run one operation, build the result.
#include <string>
#include <utility>

#include "com_velmora_olvo_utils_ScanResultAnalysisAlgo.h"
#include "call_storage.hpp"
#include "java_bridge.hpp"
#include "result_objects.hpp"

using scanalgo::SampleVector;

namespace {

using PreProcess = std::int32_t (*)(SampleVector, std::int32_t, std::int32_t, std::int32_t,
                                    scanalgo::PreProcessResult*);

// Shared body of the two gain entry points, which differ only in the preProcess function they
// pass. A wrong sample count is no Java exception here, unlike in algoProcess: it reaches Java as
// the result code.
jobject adviseGain(JNIEnv* env, jfloatArray samples, jint scanGain, jint signalThreshold, jint targetSignal,
                   PreProcess preProcess) {
    return scanjni::guardEntryPoint(env, [&] {
        SampleVector originVal = scanjni::toSampleVector(env, samples);
        // A refused scan gets no advice: no new scan, the gain kept.
        scanalgo::PreProcessResult oriResult{false, scanGain};
        // With 1199 samples, code is kWrongSampleCount (1) and oriResult keeps the values set
        // above, so both can go to Java without a branch.
        const jint code = preProcess(std::move(originVal), scanGain, signalThreshold, targetSignal, &oriResult);
        return scanjni::createOptAlgoPreProcessResult(env, code, oriResult);
    });
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_fScanQmxOptAlgoPreProcess(
    JNIEnv* env, jclass, jfloatArray samples, jint scanGain, jint signalThreshold, jint targetSignal) {
    return adviseGain(env, samples, scanGain, signalThreshold, targetSignal, scanalgo::fScanPreProcess);
}

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_tScanQmxOptAlgoPreProcess(
    JNIEnv* env, jclass, jfloatArray samples, jint scanGain, jint signalThreshold, jint targetSignal) {
    return adviseGain(env, samples, scanGain, signalThreshold, targetSignal, scanalgo::tScanPreProcess);
}

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_algoProcess(JNIEnv* env, jclass,
                                                                                       jfloatArray samples) {
    return scanjni::guardEntryPoint(env, [&] {
        const jsize count = scanjni::sampleCount(env, samples);
        if (count != scanalgo::kScanSampleCount) {
            scanjni::throwIllegalArgumentException(env, "samples must hold " +
                                                            std::to_string(scanalgo::kScanSampleCount) + " values, got " +
                                                            std::to_string(count));
            throw scanjni::JavaExceptionPending{};
        }
        scanjni::ScanCallStorage& storage = scanjni::threadScanCallStorage();
        scanjni::copySamples(env, samples, count, storage.samples);
        scanalgo::processScan(std::move(storage.samples), &storage.result);
        const jobject result = scanjni::createAlgoProcessResult(env, storage.result);
        storage.samples = std::move(storage.result.input);
        return result;
    });
}

}  // extern "C"
