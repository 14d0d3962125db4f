// temporary
#include "scan_analysis.hpp"
namespace scanalgo {
std::int32_t processScan(SampleVector, AlgoResult*) { return kWrongSampleCount; }
}
