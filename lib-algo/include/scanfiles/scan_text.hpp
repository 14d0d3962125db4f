// The two text forms of stored scans, parsed from buffers of whole lines.
//
// A line ends at \n, \r or \r\n. Numbers (text_number.hpp) are separated by white space or
// commas; '#' starts a comment up to the line end. A comma with nothing but white space since the
// previous comma (or the line start) is an empty value, most likely a lost sample; a comma closing
// the line is a separator like a line end. A line longer than kMaxLineBytes is refused.
//   - A scan file holds the 1200 samples of one scan, on as many lines as it likes.
//   - A file of rows holds one scan per line; a line without numbers (blank or a comment) is no row.
// Messages are the tool's, word for word; front ends put the file (and ":line") before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scanfiles {

inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// What went wrong: on `line` (0: the input as a whole), in row slot `row` of a bulk parse.
struct LineFailure {
    std::uint64_t row = 0;  // 64-bit everywhere: an input's slot numbers outgrow size_t on 32-bit targets
    std::uint64_t line = 0;
    std::string message;
};

// The message for a line longer than kMaxLineBytes.
const std::string& overlongLineMessage();

// --- files of rows ---

struct RowsParsed {
    std::size_t rows = 0;         // row slots taken, failed ones included
    std::size_t consumed = 0;     // bytes of `text` read: whole lines
    std::uint64_t nextLine = 0;   // the number of the first line not read
};

// Parses the whole lines of `text` (every line ends with its line end but the input's last),
// the first numbered `firstLine`, until `maxRows` rows are taken or the text ends. Row k's 1200
// samples go to out[1200 k ...]; a row that fails is appended to `failures` (its samples are
// unspecified). One pass; allocates only for failures and for lines outside the common form.
RowsParsed parseRows(std::string_view text, std::uint64_t firstLine, float* out, std::size_t maxRows,
                     std::vector<LineFailure>& failures);

// Whether a line (without its line end) is a row: its text before any comment holds something
// other than white space, or it is too long. Exactly the lines parseRows gives a slot.
bool isRowLine(std::string_view line);

// The message when a file of rows has none.
std::string noRowsMessage();

// --- scan files ---

struct ScanText {
    std::size_t count = 0;                 // samples read so far
    std::uint64_t lastLineWithNumber = 0;
};

// Adds the numbers of the whole lines of `text`, the first numbered `line` (advanced past them),
// to samples[state.count ...] (1200 floats). False, with `failure` set, at the first problem.
bool addScanLines(ScanText& state, std::string_view text, std::uint64_t& line, float* samples,
                  LineFailure& failure);

// After the last line: false, with `failure` set, unless exactly 1200 samples were read.
bool finishScanText(const ScanText& state, LineFailure& failure);

}  // namespace scanfiles
