// The scans the benchmarks analyse: an assay-like scan with a flat baseline,
// one Gaussian peak centred on each window and some noise. The Java benchmark
// builds the same scans (TestScans.assay in java/test-support) from the same formula and noise.
#pragma once

#include <cmath>
#include <cstdint>

#include "scan_analysis.hpp"

namespace scanbench {

// Peak heights above the baseline, one per window centre 40, 80, 120, 160, 200.
constexpr double kPeakHeights[] = {2000.0, 6000.0, 12000.0, 4000.0, 8000.0};
constexpr double kPeakSigma = 15.0;  // in scan positions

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

// A 1200-sample scan at `baseline` counts; the noise has a standard deviation
// of 2 % of the baseline. Display centre c lies at scan position 4.8c + 2.3.
inline scanalgo::SampleVector assayScan(double baseline, std::uint64_t seed = 0x5eed5ca11ULL) {
    Noise noise(seed);
    scanalgo::SampleVector scan(static_cast<std::size_t>(scanalgo::kScanSampleCount));
    for (std::size_t r = 0; r < scan.size(); ++r) {
        double value = baseline + 0.02 * baseline * noise.next();
        for (int window = 0; window < 5; ++window) {
            const double distance = static_cast<double>(r) - (4.8 * 40.0 * (window + 1) + 2.3);
            value += kPeakHeights[window] * std::exp(-distance * distance / (2.0 * kPeakSigma * kPeakSigma));
        }
        scan[r] = static_cast<float>(value);
    }
    return scan;
}

}  // namespace scanbench
