// Analyses a fixed set of scans and gain cases and prints every output field
// as hex: the results, the published working curves and the gain curves
// (with --scans, the scans and gain cases alone). Runs
// on every platform the library is built for; the outputs must be identical
// byte for byte. The scans are made with +, −, × and ÷ alone (each rounded the
// same everywhere), never with a math-library function.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <scanalgo/scan_analysis.hpp>

namespace {

using scanalgo::SampleVector;

constexpr std::size_t kSamples = static_cast<std::size_t>(scanalgo::kScanSampleCount);
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The same pseudo-random numbers everywhere (xorshift32).
struct Bits {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // A multiple of 1/256 in [-1, 1), exact in double.
    double unit() { return static_cast<double>(static_cast<std::int32_t>(next() >> 15) - 65536) / 65536.0; }
};

// ---- Printing ---------------------------------------------------------------

void printWord(std::uint32_t word) { std::printf(" %08x", static_cast<unsigned>(word)); }
void printInt(std::int32_t value) { printWord(static_cast<std::uint32_t>(value)); }

// Ten words a line, so that a change of bits shows as a short line in a diff of the committed
// reference (tests/data/result-hex-dump.txt).
void printCurve(const char* name, const SampleVector& values) {
    std::printf("  %s %u:", name, static_cast<unsigned>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % 10 == 0) std::printf("\n   ");
        printWord(bitsOf(values[i]));
    }
    std::printf("\n");
}

void printPeak(const char* name, const scanalgo::PeakResult& peak) {
    std::printf("  %s:", name);
    printWord(peak.findPeak ? 1u : 0u);
    printWord(bitsOf(peak.area));
    printInt(peak.peakPos);
    printInt(peak.peakStartPos);
    printInt(peak.peakEndPos);
    std::printf("\n");
}

// ---- Scans ------------------------------------------------------------------

struct Peak {
    double displayCentre;
    double height;
    double width;  // in scan positions
};

// A baseline with squared-Lorentzian peaks: height / (1 + (d / width)²)².
SampleVector peakScan(double baseline, const std::vector<Peak>& peaks) {
    SampleVector scan(kSamples);
    for (std::size_t r = 0; r < kSamples; ++r) {
        double value = baseline;
        for (const Peak& peak : peaks) {
            const double d = (static_cast<double>(r) - (4.8 * peak.displayCentre + 2.3)) / peak.width;
            const double shape = 1.0 / (1.0 + d * d);
            value += peak.height * shape * shape;
        }
        scan[r] = static_cast<float>(value);
    }
    return scan;
}

std::vector<Peak> onEveryCentre(double height, double width, double offset = 0.0) {
    std::vector<Peak> peaks;
    for (const double centre : {40.0, 80.0, 120.0, 160.0, 200.0}) peaks.push_back({centre + offset, height, width});
    return peaks;
}

SampleVector withNoise(SampleVector scan, std::uint32_t seed, double amplitude) {
    Bits bits{seed};
    for (float& sample : scan) sample = static_cast<float>(static_cast<double>(sample) + amplitude * bits.unit());
    return scan;
}

SampleVector withValues(SampleVector scan, const std::vector<std::pair<std::size_t, float>>& values) {
    for (const auto& [index, value] : values) scan[index] = value;
    return scan;
}

SampleVector fromBits(std::uint32_t seed, std::uint32_t exponentMask) {
    Bits bits{seed};
    SampleVector scan(kSamples);
    // exponentMask 0xff keeps every pattern (NaN and infinities included);
    // a smaller one keeps finite values of many magnitudes.
    for (float& sample : scan) {
        const std::uint32_t word = bits.next();
        const std::uint32_t exponent = ((word >> 23) & 0xffu) & exponentMask;
        sample = floatOf((word & 0x807fffffu) | (exponent << 23));
    }
    return scan;
}

SampleVector generated(const std::function<float(std::size_t)>& value) {
    SampleVector scan(kSamples);
    for (std::size_t r = 0; r < kSamples; ++r) scan[r] = value(r);
    return scan;
}

struct NamedScan {
    const char* name;
    SampleVector scan;
};

std::vector<NamedScan> analysisScans() {
    const float nan = floatOf(0x7fc00000u);
    const float payloadNaN = floatOf(0xffa5a5a5u);
    return {
        {"zeros", SampleVector(kSamples, 0.0f)},
        {"flat-1000", SampleVector(kSamples, 1000.0f)},
        {"ramp", generated([](std::size_t r) { return static_cast<float>(r); })},
        {"sawtooth-fractions", generated([](std::size_t r) { return static_cast<float>(r % 37) * 0.375f - 3.0f; })},
        {"five-peaks", peakScan(1000.0, onEveryCentre(5000.0, 20.0))},
        {"five-peaks-60000", peakScan(60000.0, onEveryCentre(30000.0, 14.0))},
        {"five-peaks-noisy", withNoise(peakScan(2500.0, onEveryCentre(4000.0, 18.0)), 7u, 300.0)},
        {"peaks-off-centre", peakScan(1000.0, onEveryCentre(5000.0, 20.0, 18.0))},
        {"peaks-at-the-limits", peakScan(800.0, {{25.0, 3000.0, 6.0}, {95.0, 3000.0, 6.0}, {135.0, 2000.0, 4.0},
                                                 {145.0, 2500.0, 5.0}, {215.0, 1500.0, 3.0}})},
        {"negative", peakScan(-5000.0, {{40.0, -3000.0, 15.0}, {80.0, 6000.0, 10.0}, {160.0, 9000.0, 25.0}})},
        {"plateaus", generated([](std::size_t r) { return (r / 48) % 5 == 2 ? 4000.0f : 1000.0f; })},
        {"near-2^24", peakScan(16.6e6, onEveryCentre(150000.0, 20.0))},
        {"beyond-2^24", peakScan(3.0e7, onEveryCentre(1.0e7, 20.0))},
        {"nan-and-infinities", withValues(peakScan(1000.0, onEveryCentre(5000.0, 20.0)),
                                          {{3, nan}, {200, payloadNaN}, {575, kInf}, {580, -kInf}, {1199, nan}})},
        {"huge-and-tiny", withValues(peakScan(2000.0, onEveryCentre(3000.0, 12.0)),
                                     {{10, 3e9f}, {300, -3e9f}, {450, kMax}, {700, -kMax}, {701, 2147483520.0f},
                                      {900, kDenormal}, {901, -0.0f}, {1100, 1e20f}})},
        {"all-nan", SampleVector(kSamples, nan)},
        {"alternating-1e20", generated([](std::size_t r) { return r % 2 == 0 ? 1e20f : -1e20f; })},
        {"denormals", generated([](std::size_t r) { return static_cast<float>(r % 7) * kDenormal; })},
        {"single-spike", withValues(SampleVector(kSamples, 100.0f), {{600, 1.0e6f}})},
        {"random-finite", fromBits(20240611u, 0x9fu)},
        {"random-bits-1", fromBits(1u, 0xffu)},
        {"random-bits-2", fromBits(0xdeadbeefu, 0xffu)},
    };
}

void printAnalysis(const NamedScan& named) {
    std::printf("analysis %s\n", named.name);
    scanalgo::AlgoResult result;
    try {
        const std::int32_t code = scanalgo::processScan(named.scan, &result);
        std::printf("  code:");
        printInt(code);
        std::printf("\n");
        if (code != scanalgo::kDone) return;
    } catch (const std::exception& error) {
        std::printf("  error: %s\n", error.what());
        return;
    }
    printCurve("input", result.input);
    printCurve("displayData", result.displayData);
    printPeak("pin040", result.pin040);
    printPeak("pin080", result.pin080);
    printPeak("pin120", result.pin120);
    printPeak("pin160", result.pin160);
    printPeak("pin200", result.pin200);
    scanalgo::AnalysisContext context;
    scanalgo::getAnalysisContext(context);
    printCurve("subsampled", context.subsampled);
    printCurve("curve", context.curve);
    printCurve("firstDerivative", context.firstDerivative);
    printCurve("secondDerivative", context.secondDerivative);
    std::printf("  baseline:");
    printWord(bitsOf(context.baseline));
    std::printf("\n");
}

// ---- Gain advice ------------------------------------------------------------

std::vector<NamedScan> adviceScans() {
    return {
        {"zeros", SampleVector(kSamples, 0.0f)},
        {"weak", peakScan(50.0, onEveryCentre(250.0, 20.0))},
        {"at-threshold", withValues(SampleVector(kSamples, 10.0f), {{500, 1500.7f}})},
        {"strong", peakScan(1000.0, onEveryCentre(5000.0, 20.0))},
        {"negative", SampleVector(kSamples, -700.5f)},
        {"all-nan", SampleVector(kSamples, floatOf(0x7fc00000u))},
        {"huge", withValues(SampleVector(kSamples, 5.0f), {{7, 3e9f}, {8, kInf}})},
        {"random-bits", fromBits(99u, 0xffu)},
        {"count-0", SampleVector()},
        {"count-1199", SampleVector(kSamples - 1, 100.0f)},
        {"count-1201", SampleVector(kSamples + 1, 100.0f)},
    };
}

// Each advice scan with every combination of these, in this order.
const std::vector<std::int32_t> kAdviceGains = {kIntMin, -1, 0, 1, 5, 100, 255, 256, kIntMax};
const std::vector<std::int32_t> kAdviceThresholds = {-1, 0, 1500, kIntMax};
const std::vector<std::int32_t> kAdviceTargets = {kIntMin, 0, 3000, kIntMax};

using PreProcess = std::int32_t (*)(SampleVector, std::int32_t, std::int32_t, std::int32_t,
                                    scanalgo::PreProcessResult*);

void printAdvice(const char* variant, PreProcess preProcess, const NamedScan& named) {
    for (const std::int32_t gain : kAdviceGains) {
        for (const std::int32_t threshold : kAdviceThresholds) {
            for (const std::int32_t target : kAdviceTargets) {
                scanalgo::PreProcessResult result;
                const std::int32_t code = preProcess(named.scan, gain, threshold, target, &result);
                std::printf("advice %s %s", variant, named.name);
                for (const std::int32_t value : {gain, threshold, target, code}) printInt(value);
                printWord(result.scanAgain ? 1u : 0u);
                printInt(result.suggestScanGain);
                std::printf("\n");
            }
        }
    }
}

void printGainCurves() {
    std::vector<std::int32_t> codes = {kIntMin, kIntMax, -1000000, 1000000};
    for (std::int32_t code = -2; code <= 258; ++code) codes.push_back(code);
    std::vector<float> factors = {0.0f, -0.0f, kDenormal, -1.0f, 1.0f, 1e30f, -1e30f, kInf, -kInf,
                                  floatOf(0x7fc00000u), 2147483520.0f};
    for (const std::int32_t code : codes) {
        std::printf("gain-to-factor");
        printInt(code);
        const float f = scanalgo::fGainToFactor(code);
        const float t = scanalgo::tGainToFactor(code);
        printWord(bitsOf(f));
        printWord(bitsOf(t));
        std::printf("\n");
        for (const float scale : {1.0f, 0.999f, 1.5f}) {
            factors.push_back(f * scale);
            factors.push_back(t * scale);
        }
    }
    for (const float factor : factors) {
        std::printf("factor-to-gain");
        printWord(bitsOf(factor));
        printInt(scanalgo::fFactorToGain(factor));
        printInt(scanalgo::tFactorToGain(factor));
        std::printf("\n");
    }
}

void printValues(const char* name, const std::vector<std::int32_t>& values) {
    std::printf("%s %u:", name, static_cast<unsigned>(values.size()));
    for (const std::int32_t value : values) printInt(value);
    std::printf("\n");
}

// --scans: the inputs alone, for programs that analyse them through another interface (the C
// library's consumer, tests/c-api) and print what they get in this program's format.
void printScans() {
    for (const NamedScan& named : analysisScans()) {
        std::printf("analysis %s\n", named.name);
        printCurve("input", named.scan);
    }
    for (const NamedScan& named : adviceScans()) {
        if (named.scan.size() != kSamples) continue;  // results of whole scans only
        std::printf("advice %s\n", named.name);
        printCurve("input", named.scan);
    }
    printValues("gains", kAdviceGains);
    printValues("thresholds", kAdviceThresholds);
    printValues("targets", kAdviceTargets);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // "\n" stays one byte, as on every other platform.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc == 2 && std::string(argv[1]) == "--scans") {
        printScans();
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (const NamedScan& named : analysisScans()) printAnalysis(named);
    for (const NamedScan& named : adviceScans()) {
        printAdvice("f", scanalgo::fScanPreProcess, named);
        printAdvice("t", scanalgo::tScanPreProcess, named);
    }
    printGainCurves();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
