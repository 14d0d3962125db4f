// Storage whose capacity a thread keeps from one processScan call to the next,
// for callers that copy each scan in from elsewhere (the JNI entry points do):
// copy the scan into `samples`, call processScan(std::move(samples), &result),
// read the result, then move result.input back into `samples`. Calls then make
// no allocation after the thread's first. One per thread, ended with it.
#pragma once

#include <scanalgo/scan_analysis.hpp>

#include "thread_owned.hpp"

namespace scanjni {

struct ScanCallStorage {
    scanalgo::SampleVector samples;
    scanalgo::AlgoResult result;
};

inline ScanCallStorage& threadScanCallStorage() { return scanalgo::threadOwned<ScanCallStorage>(); }

}  // namespace scanjni
