// Deprecated: include <scanfiles/row_index.hpp>. This forwarding header keeps the name from
// before the stored-scan reader's headers moved under scanfiles/ for one release.
#pragma once

#include <scanfiles/row_index.hpp>
