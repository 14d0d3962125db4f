// Deprecated: include <scanalgo/scan_analysis.hpp>. This forwarding header keeps the
// name from before the public headers moved under scanalgo/ for one release.
#pragma once

#include <scanalgo/scan_analysis.hpp>
