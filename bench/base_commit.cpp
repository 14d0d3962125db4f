// Compiled against the earlier commit's headers, with its namespace renamed
// by a compile definition (bench/CMakeLists.txt).
#include "base_commit.hpp"

#include "scan_analysis.hpp"

namespace basecommit {

std::int32_t processScan(const std::vector<float>& raw, float& area) {
    scanalgo::AlgoResult result;
    const std::int32_t code = scanalgo::processScan(raw, &result);
    area = result.pin120.area;
    return code;
}

}  // namespace basecommit
