// Scans for the analysis tests: a flat baseline with Gaussian peaks placed by
// display position. Display point p averages scan positions 4.8p … 4.8p + 4.8,
// so display centre c lies at scan position 4.8c + 2.3.
#pragma once

#include <cmath>
#include <vector>

#include "scan_analysis.hpp"

namespace scantest {

struct GaussianPeak {
    double displayCentre;
    double height;  // above the baseline
    double sigma;   // in scan positions
};

inline double scanPositionOf(double displayCentre) { return 4.8 * displayCentre + 2.3; }

inline scanalgo::SampleVector gaussianScan(double baseline, const std::vector<GaussianPeak>& peaks) {
    scanalgo::SampleVector scan(static_cast<std::size_t>(scanalgo::kScanSampleCount));
    for (std::size_t r = 0; r < scan.size(); ++r) {
        double value = baseline;
        for (const GaussianPeak& peak : peaks) {
            const double distance = static_cast<double>(r) - scanPositionOf(peak.displayCentre);
            value += peak.height * std::exp(-distance * distance / (2.0 * peak.sigma * peak.sigma));
        }
        scan[r] = static_cast<float>(value);
    }
    return scan;
}

// One clear peak on each of the five window centres.
inline scanalgo::SampleVector fivePeakScan(double baseline = 1000.0, double height = 5000.0) {
    std::vector<GaussianPeak> peaks;
    for (double centre : {40.0, 80.0, 120.0, 160.0, 200.0}) peaks.push_back({centre, height, 15.0});
    return gaussianScan(baseline, peaks);
}

}  // namespace scantest
