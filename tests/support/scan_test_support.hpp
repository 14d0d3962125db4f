// What the C++ tests, the fuzzers and the benchmarks share: the test scans,
// the special values, and comparisons bit for bit (NaN payloads and the sign
// of zero count) that name the first difference.
//
// A comparison is true when the two agree. Where GoogleTest is used it
// converts to testing::AssertionResult, so EXPECT_TRUE(sameBits(a, b)) reports
// the difference; elsewhere it is tested as a bool.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <scanalgo/scan_analysis.hpp>

namespace scantest {

using scanalgo::AlgoResult;
using scanalgo::AnalysisContext;
using scanalgo::PeakResult;
using scanalgo::SampleVector;

// ---- Values -----------------------------------------------------------------------

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
inline const std::string kNoSpread = "sumXX - n * xMean * xMean == 0";

// 0, 1, 2, …, count − 1.
inline SampleVector ramp(std::size_t count) {
    SampleVector values(count);
    std::iota(values.begin(), values.end(), 0.0f);
    return values;
}

// ---- Comparisons ----------------------------------------------------------------

inline std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatOf(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The value with its bit pattern: 1.5 (0x3fc00000).
inline std::string describe(float value) {
    std::ostringstream out;
    out << std::setprecision(9) << value << " (0x" << std::hex << std::setw(8) << std::setfill('0') << bitsOf(value)
        << ")";
    return out.str();
}

// The outcome of a comparison: true when the two agree, else what differs.
class Comparison {
public:
    static Comparison agree() { return Comparison(std::string()); }
    static Comparison differ(std::string difference) { return Comparison(std::move(difference)); }

    explicit operator bool() const { return difference_.empty(); }
    const std::string& difference() const { return difference_; }

    // testing::AssertionResult, carrying the difference as its message.
    template <typename Assertion, typename = std::enable_if_t<std::is_class_v<Assertion> &&
                                                               std::is_constructible_v<Assertion, bool>>>
    operator Assertion() const {
        Assertion verdict(difference_.empty());
        if (!difference_.empty()) verdict << difference_;
        return verdict;
    }

private:
    explicit Comparison(std::string difference) : difference_(std::move(difference)) {}
    std::string difference_;
};

namespace detail {

// How two floats must agree: bit for bit, or (for comparisons with the
// reference transcription, whose operand order on two NaNs may differ) bit
// for bit except that any NaN equals any NaN.
enum class Agreement { Bits, ValueOrAnyNaN };

inline bool agree(float actual, float expected, Agreement agreement) {
    if (bitsOf(actual) == bitsOf(expected)) return true;
    return agreement == Agreement::ValueOrAnyNaN && std::isnan(actual) && std::isnan(expected);
}

inline Comparison compare(float actual, float expected, Agreement agreement) {
    if (agree(actual, expected, agreement)) return Comparison::agree();
    return Comparison::differ(describe(actual) + " but expected " + describe(expected));
}

inline Comparison compare(const SampleVector& actual, const SampleVector& expected, Agreement agreement) {
    if (actual.size() != expected.size()) {
        return Comparison::differ(std::to_string(actual.size()) + " values but expected " +
                                  std::to_string(expected.size()));
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!agree(actual[i], expected[i], agreement)) {
            return Comparison::differ("at index " + std::to_string(i) + ": " + describe(actual[i]) +
                                      " but expected " + describe(expected[i]));
        }
    }
    return Comparison::agree();
}

inline std::string show(const PeakResult& peak) {
    return "{findPeak " + std::to_string(peak.findPeak) + ", area " + describe(peak.area) + ", pos " +
           std::to_string(peak.peakPos) + ", start " + std::to_string(peak.peakStartPos) + ", end " +
           std::to_string(peak.peakEndPos) + "}";
}

inline Comparison compare(const PeakResult& actual, const PeakResult& expected, Agreement agreement) {
    if (actual.findPeak == expected.findPeak && agree(actual.area, expected.area, agreement) &&
        actual.peakPos == expected.peakPos && actual.peakStartPos == expected.peakStartPos &&
        actual.peakEndPos == expected.peakEndPos) {
        return Comparison::agree();
    }
    return Comparison::differ(show(actual) + " but expected " + show(expected));
}

// The first of named field comparisons that differs, named.
inline Comparison firstOf(std::initializer_list<std::pair<const char*, Comparison>> fields) {
    for (const auto& [name, same] : fields) {
        if (!same) return Comparison::differ(std::string(name) + ": " + same.difference());
    }
    return Comparison::agree();
}

inline Comparison compare(const AlgoResult& actual, const AlgoResult& expected, Agreement agreement) {
    return firstOf({
        {"input", compare(actual.input, expected.input, agreement)},
        {"displayData", compare(actual.displayData, expected.displayData, agreement)},
        {"pin040", compare(actual.pin040, expected.pin040, agreement)},
        {"pin080", compare(actual.pin080, expected.pin080, agreement)},
        {"pin120", compare(actual.pin120, expected.pin120, agreement)},
        {"pin160", compare(actual.pin160, expected.pin160, agreement)},
        {"pin200", compare(actual.pin200, expected.pin200, agreement)},
    });
}

inline Comparison compare(const AnalysisContext& actual, const AnalysisContext& expected, Agreement agreement) {
    return firstOf({
        {"subsampled", compare(actual.subsampled, expected.subsampled, agreement)},
        {"curve", compare(actual.curve, expected.curve, agreement)},
        {"firstDerivative", compare(actual.firstDerivative, expected.firstDerivative, agreement)},
        {"secondDerivative", compare(actual.secondDerivative, expected.secondDerivative, agreement)},
        {"baseline", compare(actual.baseline, expected.baseline, agreement)},
    });
}

}  // namespace detail

// Bit for bit: floats, curves, peaks, analysis results and contexts.
template <typename Value>
Comparison sameBits(const Value& actual, const Value& expected) {
    return detail::compare(actual, expected, detail::Agreement::Bits);
}

// Bit for bit except that any NaN equals any NaN: which operand's payload an
// operation on two NaNs passes on depends on the operand order the compiler
// picks, so against the reference transcription payloads are not compared
// (the analysis outputs never hold NaN).
template <typename Value>
Comparison sameValues(const Value& actual, const Value& expected) {
    return detail::compare(actual, expected, detail::Agreement::ValueOrAnyNaN);
}

inline Comparison samePeak(const PeakResult& actual, const PeakResult& expected) { return sameBits(actual, expected); }
inline Comparison sameResult(const AlgoResult& actual, const AlgoResult& expected) { return sameBits(actual, expected); }
inline Comparison sameContext(const AnalysisContext& actual, const AnalysisContext& expected) {
    return sameBits(actual, expected);
}

inline bool isCleared(const PeakResult& peak) { return static_cast<bool>(samePeak(peak, PeakResult{})); }

// Whether `call` throws std::runtime_error with exactly `message`.
template <typename Call>
Comparison throwsMessage(Call call, const std::string& message) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        if (message == error.what()) return Comparison::agree();
        return Comparison::differ("threw \"" + std::string(error.what()) + "\" instead of \"" + message + "\"");
    } catch (...) {
        return Comparison::differ("threw something other than std::runtime_error");
    }
    return Comparison::differ("did not throw \"" + message + "\"");
}

// ---- Scans ---------------------------------------------------------------------------

// Display point p averages scan positions 4.8p … 4.8p + 4.8, so display
// centre c lies at scan position 4.8c + 2.3.
inline double scanPositionOf(double displayCentre) { return 4.8 * displayCentre + 2.3; }

struct GaussianPeak {
    double displayCentre;
    double height;  // above the baseline
    double sigma;   // in scan positions
};

// The peak's height above the baseline at scan position r.
inline double gaussianAt(std::size_t r, const GaussianPeak& peak) {
    const double distance = static_cast<double>(r) - scanPositionOf(peak.displayCentre);
    return peak.height * std::exp(-distance * distance / (2.0 * peak.sigma * peak.sigma));
}

// A flat baseline with Gaussian peaks placed by display position, summed in
// double precision and rounded once.
inline SampleVector gaussianScan(double baseline, const std::vector<GaussianPeak>& peaks) {
    SampleVector scan(static_cast<std::size_t>(scanalgo::kScanSampleCount));
    for (std::size_t r = 0; r < scan.size(); ++r) {
        double value = baseline;
        for (const GaussianPeak& peak : peaks) value += gaussianAt(r, peak);
        scan[r] = static_cast<float>(value);
    }
    return scan;
}

// Adds one peak to a scan, rounding each sample to a float again.
inline void addGaussian(SampleVector& scan, const GaussianPeak& peak) {
    for (std::size_t r = 0; r < scan.size(); ++r) {
        scan[r] = static_cast<float>(static_cast<double>(scan[r]) + gaussianAt(r, peak));
    }
}

// One clear peak on each of the five window centres.
inline SampleVector fivePeakScan(double baseline = 1000.0, double height = 5000.0) {
    std::vector<GaussianPeak> peaks;
    for (const scanalgo::DisplayWindow window : scanalgo::kPeakWindowRanges) {
        peaks.push_back({static_cast<double>(scanalgo::centreOf(window)), height, 15.0});
    }
    return gaussianScan(baseline, peaks);
}

// Deterministic noise, the same on every machine (xorshift64*).
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}

    // Roughly normal with mean 0 and standard deviation 1: a scaled sum of four uniforms.
    double next() {
        double sum = 0.0;
        for (int i = 0; i < 4; ++i) sum += uniform();
        return (sum - 2.0) * 1.7320508075688772;
    }

private:
    double uniform() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<double>((state_ * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
    }

    std::uint64_t state_;
};

// The assay-like scan of the benchmarks: a flat `baseline` with noise of 2 %
// of it, and one peak on each window centre, 2000, 6000, 12000, 4000 and 8000
// counts high (sigma 15 scan positions). The Java benchmark builds the same
// scans (TestScans.assay in java/test-support) from the same formula and noise.
inline SampleVector assayScan(double baseline, std::uint64_t seed = 0x5eed5ca11ULL) {
    constexpr double kPeakHeights[] = {2000.0, 6000.0, 12000.0, 4000.0, 8000.0};
    Noise noise(seed);
    SampleVector scan(static_cast<std::size_t>(scanalgo::kScanSampleCount));
    for (std::size_t r = 0; r < scan.size(); ++r) {
        double value = baseline + 0.02 * baseline * noise.next();
        for (std::size_t window = 0; window < scanalgo::kPeakWindowCount; ++window) {
            const double centre = static_cast<double>(scanalgo::centreOf(scanalgo::kPeakWindowRanges[window]));
            value += gaussianAt(r, {centre, kPeakHeights[window], 15.0});
        }
        scan[r] = static_cast<float>(value);
    }
    return scan;
}

}  // namespace scantest
