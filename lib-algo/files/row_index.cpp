#include "row_index.hpp"

#include <cstring>

#include "scan_text.hpp"

namespace scanfiles {

namespace {

void takeRow(RowIndex& index, std::uint64_t offset) {
    if (index.rows % index.every == 0) index.starts.push_back({offset, index.nextLine});
    ++index.rows;
}

}  // namespace

void indexRows(RowIndex& index, const LineChunk& chunk) {
    if (chunk.overlong) {
        takeRow(index, chunk.offset);
        ++index.nextLine;
        return;
    }
    const char* first = chunk.text.data();
    const char* last = first + chunk.text.size();
    for (const char* p = first; p < last; ++index.nextLine) {
        const char* end = p;
        while (end < last && *end != '\n' && *end != '\r') ++end;
        if (isRowLine(std::string_view(p, static_cast<std::size_t>(end - p)))) {
            takeRow(index, chunk.offset + static_cast<std::uint64_t>(p - first));
        }
        p = end >= last ? last : *end == '\r' && end + 1 < last && end[1] == '\n' ? end + 2 : end + 1;
    }
}

}  // namespace scanfiles
