// Finds the line ends of a buffer of lines in linear time, whichever of \n, \r and \r\n the
// file uses: the next \n is looked for again only once passed, a \r only before it. Internal
// to scan-files.
#pragma once

#include <cstddef>
#include <cstring>

namespace scanfiles {

inline bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The first \n or \r in [from, last), or last: \r is looked for only before the first \n.
inline const char* firstLineEnd(const char* from, const char* last) {
    const void* newLine = std::memchr(from, '\n', static_cast<std::size_t>(last - from));
    const char* end = newLine == nullptr ? last : static_cast<const char*>(newLine);
    const void* ret = std::memchr(from, '\r', static_cast<std::size_t>(end - from));
    return ret == nullptr ? end : static_cast<const char*>(ret);
}

struct LineCursor {
    const char* last;
    const char* nextNewLine = nullptr;

    const char* lineEnd(const char* from) {
        if (nextNewLine == nullptr || nextNewLine < from) {
            const void* at = std::memchr(from, '\n', static_cast<std::size_t>(last - from));
            nextNewLine = at == nullptr ? last : static_cast<const char*>(at);
        }
        const void* ret = std::memchr(from, '\r', static_cast<std::size_t>(nextNewLine - from));
        return ret == nullptr ? nextNewLine : static_cast<const char*>(ret);
    }
    const char* nextLineStart(const char* end) const {
        if (end >= last) return last;
        return *end == '\r' && end + 1 < last && end[1] == '\n' ? end + 2 : end + 1;
    }
};

}  // namespace scanfiles
