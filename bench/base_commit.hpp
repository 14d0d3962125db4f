// processScan as the core was at an earlier commit (bench/CMakeLists.txt names
// it), built from git into the benchmark beside today's core, under a
// namespace of its own, so that the two are timed alternately in one process.
#pragma once

#include <cstdint>
#include <vector>

namespace basecommit {

// That core's processScan of a copy of `raw` into a fresh result, as the
// ProcessScan benchmark calls today's; `area` is the 120 peak's area.
std::int32_t processScan(const std::vector<float>& raw, float& area);

}  // namespace basecommit
