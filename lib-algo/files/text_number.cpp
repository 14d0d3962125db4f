#include "text_number.hpp"

#include <fast_float/fast_float.h>

#include <system_error>

namespace scanfiles {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* readNumberPrefix(const char* first, const char* last, float& value) {
    const char* start = first;
    const char* body = first;
    // fast_float takes a '-' itself, but not a '+'; after either, only digits or a point may follow
    // (fast_float would also take "inf" and "nan").
    if (body < last && *body == '+') {
        start = ++body;
    } else if (body < last && *body == '-') {
        ++body;
    }
    if (body == last || !(isDigit(*body) || *body == '.')) return nullptr;
    const fast_float::from_chars_result read = fast_float::from_chars(start, last, value);
    if (read.ec != std::errc()) return nullptr;
    return read.ptr;
}

bool readNumber(const char* first, const char* last, float& value) {
    return readNumberPrefix(first, last, value) == last;
}

}  // namespace scanfiles
