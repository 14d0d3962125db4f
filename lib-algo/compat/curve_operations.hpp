// Deprecated: include <scanalgo/curve_operations.hpp>. This forwarding header keeps the
// name from before the public headers moved under scanalgo/ for one release.
#pragma once

#include <scanalgo/curve_operations.hpp>
