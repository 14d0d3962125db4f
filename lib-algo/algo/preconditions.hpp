// The precondition check every operation states its arguments' ranges with.
#pragma once

#include <string>
#include <type_traits>

namespace scanalgo {

// Raises std::runtime_error(message) when `condition` is false. The checks
// run on every call, so a fixed message is not copied and a composed one is
// made only on failure: checkCondition(ok, [&] { return "…" + std::to_string(n); }).
void checkCondition(bool condition, const char* message);
void checkCondition(bool condition, const std::string& message);
template <typename MakeMessage, typename = std::enable_if_t<std::is_invocable_r_v<std::string, MakeMessage>>>
void checkCondition(bool condition, MakeMessage&& makeMessage) {
    if (!condition) checkCondition(false, std::string(makeMessage()));
}

}  // namespace scanalgo
