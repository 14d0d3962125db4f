// Deprecated: include <scanfiles/scan_text.hpp>. This forwarding header keeps the name from
// before the stored-scan reader's headers moved under scanfiles/ for one release.
#pragma once

#include <scanfiles/scan_text.hpp>
