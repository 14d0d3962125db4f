// Sliding least-squares slopes, line fits and the precondition check.
#include <stdexcept>

#include "scan_analysis.hpp"

namespace scanalgo {

void checkCondition(bool condition, const std::string& message) {
    if (!condition) throw std::runtime_error(message);
}

}  // namespace scanalgo
