// The parts of the extension module scananalysis._core, one per family of
// operations, and the checks they share.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>

namespace scanbindings {

namespace py = pybind11;

// A C-contiguous float32 array of shape (N, 1200), as the package hands it over.
using ScanRows = py::array_t<float, py::array::c_style>;

// The number of scans in `scans`; ValueError unless it is (N, 1200).
std::size_t scanCount(const ScanRows& scans);

void registerAnalysis(py::module_& module);
void registerAdvice(py::module_& module);
void registerContext(py::module_& module);
void registerFiles(py::module_& module);

}  // namespace scanbindings
