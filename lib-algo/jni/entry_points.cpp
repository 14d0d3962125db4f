// The three exported functions: convert the samples, run one operation, build the result.
#include <string>
#include <utility>

#include "com_velmora_olvo_utils_ScanResultAnalysisAlgo.h"
#include "java_bridge.hpp"
#include "result_objects.hpp"

using scanalgo::SampleVector;

namespace {

using PreProcess = std::int32_t (*)(SampleVector, std::int32_t, std::int32_t, std::int32_t,
                                    scanalgo::PreProcessResult*);

jobject adviseGain(JNIEnv* env, jfloatArray samples, jint scanGain, jint signalThreshold, jint targetSignal,
                   PreProcess preProcess) {
    return scanjni::guardEntryPoint(env, [&] {
        SampleVector originVal = scanjni::toSampleVector(env, samples);
        // A refused scan gets no advice: no new scan, the gain kept.
        scanalgo::PreProcessResult oriResult{false, scanGain};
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
        SampleVector originVal = scanjni::toSampleVector(env, samples);
        if (originVal.size() != static_cast<std::size_t>(scanalgo::kScanSampleCount)) {
            scanjni::throwIllegalArgumentException(
                env, "samples must hold " + std::to_string(scanalgo::kScanSampleCount) + " values, got " +
                         std::to_string(originVal.size()));
            throw scanjni::JavaExceptionPending{};
        }
        scanalgo::AlgoResult algoResult{};
        scanalgo::processScan(std::move(originVal), &algoResult);
        return scanjni::createAlgoProcessResult(env, algoResult);
    });
}

}  // extern "C"
