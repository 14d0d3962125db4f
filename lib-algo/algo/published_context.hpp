// The published context: each thread analyses into contexts of its own, and
// the context of the latest analysis in the process is the published one,
// which getAnalysisContext copies.
#pragma once

#include <scanalgo/scan_analysis.hpp>

namespace scanalgo {

// The calling thread's context that no reader copies now: the thread's next
// analysis goes there, and it keeps its curves' storage from one to the next.
AnalysisContext& threadWorkingContext();

// Makes the calling thread's working context the published one; its other
// context becomes the working context.
void publishThreadWorkingContext();

}  // namespace scanalgo
