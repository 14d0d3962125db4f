#include <cmath>
#include <cstdio>

#include <scan_analysis.hpp>

int main() {
    scanalgo::SampleVector scan(scanalgo::kScanSampleCount);
    for (std::size_t r = 0; r < scan.size(); ++r) {
        const double distance = static_cast<double>(r) - (4.8 * 80 + 2.3);
        scan[r] = static_cast<float>(1000.0 + 6000.0 * std::exp(-distance * distance / 450.0));
    }
    scanalgo::AlgoResult result{};
    if (scanalgo::processScan(scan, &result) != scanalgo::kDone || !result.pin080.findPeak) return 1;
    scanalgo::PreProcessResult advice{};
    if (scanalgo::fScanPreProcess(scan, 100, 10000, 20000, &advice) != scanalgo::kDone || !advice.scanAgain) return 1;
    std::printf("peak at %d, suggested gain %d\n", result.pin080.peakPos, advice.suggestScanGain);
    return 0;
}
