// Where the rows of a file of rows start, so that its rows can be read in slices from there.
#pragma once

#include <cstdint>
#include <vector>

#include <scanfiles/line_stream.hpp>

namespace scanfiles {

struct RowStart {
    std::uint64_t offset = 0;  // of the row's line in the stream
    std::uint64_t line = 0;
};

struct RowIndex {
    std::uint64_t every = 1;        // a start is kept for rows 0, every, 2 every, ...
    std::uint64_t rows = 0;         // rows seen so far (isRowLine, or an over-long line)
    std::uint64_t nextLine = 1;     // the number of the next line
    std::vector<RowStart> starts;
};

// Takes the rows of the next chunk of a LineStream.
void indexRows(RowIndex& index, const LineChunk& chunk);

}  // namespace scanfiles
