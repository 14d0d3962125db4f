/*
 * Failed checks throw here, including those the header's template forwards with a composed string.
 */
#include "preconditions.hpp"

#include <stdexcept>

#include "exactness.hpp"

namespace scanalgo {

void checkCondition(bool condition, const char* message) {
    if (!condition) throw std::runtime_error(message);
}

void checkCondition(bool condition, const std::string& message) {
    // The exception keeps its own copy, as message may be a temporary.
    if (!condition) throw std::runtime_error(message);
}

}  // namespace scanalgo
