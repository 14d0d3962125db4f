#include <scanfiles/row_index.hpp>

#include "../algo/exactness.hpp"

#include <scanfiles/scan_text.hpp>

#include "line_cursor.hpp"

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
    LineCursor cursor{last};
    for (const char* p = first; p < last; ++index.nextLine) {
        const char* end = cursor.lineEnd(p);
        if (isRowLine(std::string_view(p, static_cast<std::size_t>(end - p)))) {
            takeRow(index, chunk.offset + static_cast<std::uint64_t>(p - first));
        }
        p = cursor.nextLineStart(end);
    }
}

}  // namespace scanfiles
