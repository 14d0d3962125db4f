// One plain decimal number of the scan text formats:
// [+-]?(digits[.digits?] | .digits)([eE][+-]?digits)?, read into the float32 nearest to it
// (ties to even), the float Java's Float.parseFloat gives. NaN, infinities, hexadecimal and type
// suffixes are not numbers here. Linear in the token's length; no allocation.
#pragma once

#include <cstddef>

namespace scanfiles {

// Reads the number that starts at `first`, up to the first byte that cannot continue it (or
// `last`); stores its float in `value` (an infinity beyond the float range) and returns where it
// stopped. nullptr when what starts at `first` is not a number.
const char* readNumberPrefix(const char* first, const char* last, float& value);

// Whether [first, last) is exactly one number; its float in `value`.
bool readNumber(const char* first, const char* last, float& value);

}  // namespace scanfiles
