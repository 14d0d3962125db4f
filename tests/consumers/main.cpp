#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <scanalgo/bulk_analysis.hpp>
#include <scanalgo/scan_analysis.hpp>
#include <scanalgo/scanalgo.h>
#include <scanfiles/scan_text.hpp>

// The names from before the public headers moved under scanalgo/, and the reader's from before
// they moved out of it to scanfiles/, still work, for one release.
#include <scan_analysis.hpp>
#include <scanalgo/row_pipeline.hpp>

// Only the public headers are visible: the internal ones stay inside the library.
#if __has_include(<vector_path.hpp>) || __has_include(<published_context.hpp>) || __has_include(<scanalgo/vector_path.hpp>)
#error "an internal header of the library is visible to its users"
#endif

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

    // The same scan three times over, on two threads.
    std::vector<float> scans;
    for (int copy = 0; copy < 3; ++copy) scans.insert(scans.end(), scan.begin(), scan.end());
    std::vector<float> display(3 * scanalgo::kDisplayPointCount), area(3 * scanalgo::kPeakWindowCount);
    std::vector<std::int32_t> pos(area.size()), start(area.size()), end(area.size());
    bool found[3 * scanalgo::kPeakWindowCount];
    scanalgo::analyseScans(scans.data(), 3, {display.data(), found, pos.data(), start.data(), end.data(), area.data()}, 2);
    if (!found[2 * scanalgo::kPeakWindowCount + 1] || pos[2 * scanalgo::kPeakWindowCount + 1] != result.pin080.peakPos) {
        return 1;
    }
    // The C library (ScanAnalysis::scanalgo), from C++: the same peaks.
    std::vector<std::int32_t> cPos(area.size());
    const scanalgo_analyses cOut{nullptr, nullptr, cPos.data(), nullptr, nullptr, nullptr};
    if (scanalgo_analyse(scans.data(), 3, 2, &cOut) != SCANALGO_OK || cPos != pos) return 1;
    std::printf("peak at %d, suggested gain %d\n", result.pin080.peakPos, advice.suggestScanGain);
    // The stored-scan reader: a row of 1200 numbers, and a row that is refused with its line.
    std::string rows;
    for (int i = 0; i < scanalgo::kScanSampleCount; ++i) rows += "12.5,";
    rows += "\n1,2,,3\n";
    std::vector<float> read(2 * scanalgo::kScanSampleCount);
    std::vector<scanfiles::LineFailure> failures;
    const auto parsed = scanfiles::parseRows(rows, 1, read.data(), 2, failures);
    if (parsed.rows != 2 || read[0] != 12.5f || failures.size() != 1 || failures[0].line != 2) return 1;
    return 0;
}
