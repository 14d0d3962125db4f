// analyze_scans: the bulk analysis, with the GIL released.
#include <algorithm>
#include <cstdint>

#include <scanalgo/bulk_analysis.hpp>

#include "bindings.hpp"

namespace scanbindings {
namespace {

using scanalgo::kScanSamples;
constexpr auto kWindows = static_cast<py::ssize_t>(scanalgo::kPeakWindowCount);

// Between two stretches the GIL is taken back for a moment to let a pending
// KeyboardInterrupt through; a stretch gives each thread some milliseconds of
// work, so starting the threads again costs next to nothing.
std::size_t scansPerStretch(unsigned threads) { return std::max<std::size_t>(32768, std::size_t{threads} * 4096); }

// Shifts the output pointers so that a stretch writes its own rows. The display pointer moves by
// whole curves and the others by one cell per window: with 250 display points and five windows,
// row 2 starts at display + 500 and findPeak + 10.
scanalgo::ScanAnalyses fromRow(const scanalgo::ScanAnalyses& all, std::size_t row) {
    const std::size_t cell = row * scanalgo::kPeakWindowCount;
    return {all.display + row * static_cast<std::size_t>(scanalgo::kDisplayPointCount),
            all.findPeak + cell,
            all.peakPos + cell,
            all.peakStartPos + cell,
            all.peakEndPos + cell,
            all.area + cell};
}

py::tuple analyseScans(const ScanRows& scans, unsigned threads) {
    const std::size_t count = scanCount(scans);
    if (threads == 0) throw py::value_error("threads must be at least 1");
    const auto rows = static_cast<py::ssize_t>(count);
    py::array_t<float> display({rows, py::ssize_t{scanalgo::kDisplayPointCount}});
    py::array_t<bool> findPeak({rows, kWindows});
    py::array_t<std::int32_t> peakPos({rows, kWindows});
    py::array_t<std::int32_t> peakStartPos({rows, kWindows});
    py::array_t<std::int32_t> peakEndPos({rows, kWindows});
    py::array_t<float> area({rows, kWindows});
    const scanalgo::ScanAnalyses out{display.mutable_data(),      findPeak.mutable_data(),
                                     peakPos.mutable_data(),      peakStartPos.mutable_data(),
                                     peakEndPos.mutable_data(),   area.mutable_data()};
    const float* samples = scans.data();
    const std::size_t stretch = scansPerStretch(threads);
    for (std::size_t first = 0; first < count; first += stretch) {
        const std::size_t todo = std::min(stretch, count - first);
        {
            const py::gil_scoped_release released;
            scanalgo::analyseScans(samples + first * kScanSamples, todo, fromRow(out, first), threads);
        }
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    return py::make_tuple(display, findPeak, peakPos, peakStartPos, peakEndPos, area);
}

}  // namespace

void registerAnalysis(py::module_& module) {
    module.def("analyze_scans", &analyseScans, py::arg("scans"), py::arg("threads"),
               "Analyses a C-contiguous float32 array of shape (N, 1200) on `threads` threads, each with a "
               "context of its own (the published context is left as it was). Returns (display, found, "
               "peak_pos, peak_start, peak_end, area), one row per scan.");
}

}  // namespace scanbindings
