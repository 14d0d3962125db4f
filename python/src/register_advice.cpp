// advise_scans: gain advice for every scan, with the GIL released.
#include <cstdint>
#include <string>

#include <scanalgo/bulk_analysis.hpp>

#include "bindings.hpp"

namespace scanbindings {
namespace {

using Int32s = py::array_t<std::int32_t, py::array::c_style>;

// The library call gets bare pointers and one count, so an array shorter than the scans would be
// read past its end. The dimension is tested first because shape(0) needs at least one. For 3
// scans, shape (3,) passes while (1,) and (3, 1) are refused: a single value is not spread over
// the scans.
void checkPerScan(const Int32s& values, const char* name, std::size_t count) {
    if (values.ndim() != 1 || static_cast<std::size_t>(values.shape(0)) != count) {
        throw py::value_error(std::string(name) + " must hold one value per scan");
    }
}

// The match is exact, so a capital 'F' is refused as well.
scanalgo::GainVariant variantNamed(const std::string& variant) {
    if (variant == "f") return scanalgo::GainVariant::F;
    if (variant == "t") return scanalgo::GainVariant::T;
    throw py::value_error("variant must be 'f' or 't', not '" + variant + "'");
}

py::tuple adviseScans(const ScanRows& scans, const std::string& variant, const Int32s& gain, const Int32s& threshold,
                      const Int32s& target) {
    // The checks run before any output is allocated and while the GIL is held, which raising a
    // Python error needs.
    const std::size_t count = scanCount(scans);
    const scanalgo::GainVariant gainVariant = variantNamed(variant);
    checkPerScan(gain, "gain", count);
    checkPerScan(threshold, "threshold", count);
    checkPerScan(target, "target", count);
    const auto rows = static_cast<py::ssize_t>(count);
    py::array_t<std::int32_t> code(rows);
    py::array_t<bool> scanAgain(rows);
    py::array_t<std::int32_t> suggestScanGain(rows);
    // Holds pointers into the three arrays, which own the memory and must outlive the call.
    const scanalgo::GainAdvices out{code.mutable_data(), scanAgain.mutable_data(), suggestScanGain.mutable_data()};
    {
        // Nothing in this block may touch Python objects. Its end takes the GIL back, even when
        // the call throws, before make_tuple needs it.
        const py::gil_scoped_release released;
        scanalgo::adviseScans(gainVariant, scans.data(), count, gain.data(), threshold.data(), target.data(), out);
    }
    return py::make_tuple(code, scanAgain, suggestScanGain);
}

}  // namespace

void registerAdvice(py::module_& module) {
    module.def("advise_scans", &adviseScans, py::arg("scans"), py::arg("variant"), py::arg("gain"),
               py::arg("threshold"), py::arg("target"),
               "Gain advice ('f' or 't') for a C-contiguous float32 array of shape (N, 1200), with int32 "
               "arrays of N gains, thresholds and targets. Returns (code, scan_again, suggest_gain).");
}

}  // namespace scanbindings
