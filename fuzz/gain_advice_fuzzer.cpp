// Gain advice on any scan and any gain arguments, both variants, on every
// vector path, against the documented invariants and the plain transcription
// in tests/reference.
// Input: uint8 variant/length selector, [length bytes], int32 gain, threshold,
// target, a float factor, then one block of samples (fuzz_input.hpp).
#include <cmath>

#include "fuzz_input.hpp"
#include "path_operations.hpp"
#include "reference_analysis.hpp"

using namespace scanalgo;

namespace {

// Mostly the real length, sometimes one just beside it, sometimes any up to 2500.
std::size_t readLength(scanfuzz::Input& in, std::uint8_t selector) {
    if (selector < 160) return static_cast<std::size_t>(kScanSampleCount);
    if (selector < 224) return static_cast<std::size_t>(kScanSampleCount + in.take<std::int8_t>());
    return in.take<std::uint16_t>() % 2501u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scanfuzz::Input in(data, size);
    const std::size_t length = readLength(in, in.take<std::uint8_t>());
    const std::int32_t scanGain = in.takeArgument();
    const std::int32_t signalThreshold = in.takeArgument();
    const std::int32_t targetSignal = in.takeArgument();
    const float factor = in.take<float>();
    const SampleVector scan = scanfuzz::readSamples(in, length);

    // Every result is also compared with the plain transcription the unit tests use.
    const std::int32_t maximum = scanMaximum(scan);
    FUZZ_CHECK(maximum == scanreference::referenceScanMaximum(scan));
    for (const VectorPath path : availableVectorPaths()) FUZZ_CHECK(scanMaximum(scan, path) == maximum);

    const struct {
        std::int32_t (*library)(SampleVector, std::int32_t, std::int32_t, std::int32_t, PreProcessResult*);
        std::int32_t (*onPath)(SampleVector, std::int32_t, std::int32_t, std::int32_t, PreProcessResult*, VectorPath);
        std::int32_t (*reference)(const SampleVector&, std::int32_t, std::int32_t, std::int32_t, PreProcessResult*);
    } variants[] = {{fScanPreProcess, fScanPreProcess, scanreference::referenceFScanPreProcess},
                    {tScanPreProcess, tScanPreProcess, scanreference::referenceTScanPreProcess}};
    for (const auto& variant : variants) {
        const auto preProcess = variant.library;
        // A record that no advice can produce: code 1 must leave it as it is.
        const PreProcessResult untouched{true, 0x5eed};
        PreProcessResult first = untouched;
        PreProcessResult second = untouched;
        const std::int32_t code = preProcess(scan, scanGain, signalThreshold, targetSignal, &first);
        FUZZ_CHECK(code == kDone || code == kWrongSampleCount);
        FUZZ_CHECK((code == kDone) == (scan.size() == static_cast<std::size_t>(kScanSampleCount)));
        if (code == kWrongSampleCount) {
            FUZZ_CHECK(first.scanAgain == untouched.scanAgain && first.suggestScanGain == untouched.suggestScanGain);
        } else {
            FUZZ_CHECK(first.scanAgain == (maximum <= signalThreshold));
            if (first.scanAgain) {
                FUZZ_CHECK(first.suggestScanGain >= 1 && first.suggestScanGain <= 255);
            } else {
                FUZZ_CHECK(first.suggestScanGain == scanGain);
            }
        }
        FUZZ_CHECK(preProcess(SampleVector(scan), scanGain, signalThreshold, targetSignal, &second) == code);
        FUZZ_CHECK(second.scanAgain == first.scanAgain && second.suggestScanGain == first.suggestScanGain);
        PreProcessResult plain = untouched;
        FUZZ_CHECK(variant.reference(scan, scanGain, signalThreshold, targetSignal, &plain) == code);
        FUZZ_CHECK(plain.scanAgain == first.scanAgain && plain.suggestScanGain == first.suggestScanGain);
        for (const VectorPath path : availableVectorPaths()) {
            PreProcessResult onPath = untouched;
            FUZZ_CHECK(variant.onPath(scan, scanGain, signalThreshold, targetSignal, &onPath, path) == code);
            FUZZ_CHECK(onPath.scanAgain == first.scanAgain && onPath.suggestScanGain == first.suggestScanGain);
        }
    }

    // The gain curves on their own: every factor maps into 1..255.
    for (auto factorToGain : {fFactorToGain, tFactorToGain}) {
        const std::int32_t code = factorToGain(factor);
        FUZZ_CHECK(code >= 1 && code <= 255);
    }
    for (auto gainToFactor : {fGainToFactor, tGainToFactor}) {
        FUZZ_CHECK(std::isfinite(gainToFactor(scanGain)));
    }
    return 0;
}
