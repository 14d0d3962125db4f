// scananalysis._core: the scan-algo library for the Python package. The
// package's own modules give it its public form; nothing here is meant to be
// called directly.
#include <string>

#include <scanalgo/scan_analysis.hpp>

#include "bindings.hpp"

namespace scanbindings {

std::size_t scanCount(const ScanRows& scans) {
    if (scans.ndim() != 2 || scans.shape(1) != scanalgo::kScanSampleCount) {
        std::string shape = "(";
        for (py::ssize_t d = 0; d < scans.ndim(); ++d) shape += (d > 0 ? ", " : "") + std::to_string(scans.shape(d));
        throw py::value_error("scans must have shape (N, 1200), not " + shape + (scans.ndim() == 1 ? ",)" : ")"));
    }
    return static_cast<std::size_t>(scans.shape(0));
}

namespace {

// The geometry of scan_geometry.hpp, for the package's modules and the plots.
void registerGeometry(py::module_& module) {
    module.attr("SCAN_SAMPLES") = scanalgo::kScanSampleCount;
    module.attr("DISPLAY_POINTS") = scanalgo::kDisplayPointCount;
    py::tuple windows(scanalgo::kPeakWindowCount);
    py::tuple centres(scanalgo::kPeakWindowCount);
    for (std::size_t w = 0; w < scanalgo::kPeakWindowCount; ++w) {
        windows[w] = py::make_tuple(scanalgo::kPeakWindowRanges[w].start, scanalgo::kPeakWindowRanges[w].end);
        centres[w] = scanalgo::centreOf(scanalgo::kPeakWindowRanges[w]);
    }
    module.attr("PEAK_WINDOWS") = windows;
    module.attr("WINDOW_CENTRES") = centres;
    module.attr("CENTRE_TOLERANCE") = scanalgo::kCentreTolerance;
    module.attr("SCAN_POSITIONS_PER_INDEX") = scanalgo::kScanPositionsPerIndex;
    module.attr("LAST_POSITION_OF_INDEX") = scanalgo::kLastPositionOfIndex;
}

}  // namespace

}  // namespace scanbindings

PYBIND11_MODULE(_core, module) {
    module.attr("__version__") = SCAN_VERSION;
    scanbindings::registerGeometry(module);
    scanbindings::registerAnalysis(module);
    scanbindings::registerAdvice(module);
    scanbindings::registerContext(module);
    scanbindings::registerFiles(module);
}
