// The analysis's display curve, made without the up-sampled curve in between.
#pragma once

#include "scan_analysis.hpp"

namespace scanalgo {

// Exactly subSampling(upSampling(raw, 1200, 5), 24): 250 points. Needs a scan
// of kScanSampleCount samples.
SampleVector displayCurve(const SampleVector& raw);

}  // namespace scanalgo
