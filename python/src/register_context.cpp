// The process-wide published context of this module's copy of the library,
// for the tests of what the bulk analysis promises about it.
#include <scanalgo/scan_analysis.hpp>

#include "bindings.hpp"

namespace scanbindings {
namespace {

// No base object is passed, so pybind11 copies the samples and the array stays valid after the
// local context is gone. An empty curve gives an array of length zero.
py::array_t<float> arrayOf(const scanalgo::SampleVector& curve) {
    return py::array_t<float>(static_cast<py::ssize_t>(curve.size()), curve.data());
}

py::dict publishedContext() {
    scanalgo::AnalysisContext context;
    scanalgo::getAnalysisContext(context);
    py::dict curves;
    curves["subsampled"] = arrayOf(context.subsampled);
    curves["curve"] = arrayOf(context.curve);
    curves["first_derivative"] = arrayOf(context.firstDerivative);
    curves["second_derivative"] = arrayOf(context.secondDerivative);
    curves["baseline"] = context.baseline;
    return curves;
}

void processScan(const ScanRows& scan) {
    // The status that scanalgo::processScan returns is not read below, so this check is what turns
    // a wrong size into a Python error. The dimension comes first because shape(0) needs one.
    if (scan.ndim() != 1 || scan.shape(0) != scanalgo::kScanSampleCount) {
        throw py::value_error("process_scan takes one scan of 1200 samples");
    }
    // The library call needs a record to fill, but it is dropped here: the effect that remains is
    // the context, which published_context can then read.
    scanalgo::AlgoResult result;
    scanalgo::processScan(scanalgo::SampleVector(scan.data(), scan.data() + scan.shape(0)), &result);
}

}  // namespace

void registerContext(py::module_& module) {
    module.def("published_context", &publishedContext,
               "A copy of the published context: the curves and the baseline of the latest processScan.");
    module.def("process_scan", &processScan, py::arg("scan"),
               "processScan of one float32 scan of shape (1200,), which publishes its context; for tests.");
}

}  // namespace scanbindings
