// Cuts a byte stream, fed block by block, into runs of whole lines for scan_text.hpp, the way the
// tool's reading thread cuts it: lines end at \n, \r or \r\n (also across blocks); a UTF-8
// byte-order mark at the stream's start is dropped. Memory stays bounded: a line longer than
// kMaxLineBytes is never held; it becomes one `overlong` chunk and its rest is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scanfiles {

struct LineChunk {
    std::string_view text;     // whole lines (the stream's last may lack its line end); empty if overlong
    std::uint64_t offset = 0;  // the stream offset of its first byte (of the over-long line)
    bool overlong = false;     // one line longer than kMaxLineBytes, which counts as one line
};

class LineStream {
public:
    // `offset`: the stream offset of the first byte fed; a byte-order mark is looked for at 0 only.
    explicit LineStream(std::uint64_t offset = 0);

    // The chunks that `block` completes, in order; valid until the next call.
    const std::vector<LineChunk>& feed(std::string_view block);
    // After the last block: the last line, if it has no line end.
    const std::vector<LineChunk>& finish();

private:
    void take(const char* p, const char* last);

    std::uint64_t position_;       // the stream offset of the next byte fed
    bool startPending_;            // the first three bytes are still to be checked for the mark
    std::string start_;            // the stream's first bytes while they are
    bool afterReturn_ = false;     // the last byte taken ended a line with \r: a \n next belongs to it
    bool skipping_ = false;        // inside an over-long line
    std::string carry_;            // the start of a line not ended yet
    std::uint64_t carryOffset_ = 0;
    std::string joined_;           // the carried line completed, as handed out
    std::vector<LineChunk> chunks_;
};

}  // namespace scanfiles
