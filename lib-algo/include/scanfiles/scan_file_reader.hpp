// The one scan of a text scan file, fed block by block as it is read: lines cut as line_stream.hpp
// cuts them (line ends, the byte-order mark, over-long lines), their numbers read as scan_text.hpp
// reads them. Memory stays bounded whatever the file holds; the first problem ends the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <scanfiles/line_stream.hpp>
#include <scanfiles/row_pipeline.hpp>
#include <scanfiles/scan_text.hpp>

namespace scanfiles {

class ScanFileReader {
public:
    ScanFileReader();

    // The next bytes of the file; false once it has failed (the rest need not be fed).
    bool feed(std::string_view block);
    // After the last block: true with the scan in samples(), else false with failure() (line 0:
    // the file as a whole). Nothing may be fed after it.
    bool finish();

    const float* samples() const { return samples_.data(); }
    const LineFailure& failure() const { return failure_; }

private:
    void take(const std::vector<LineChunk>& chunks);

    LineStream stream_;
    ScanText state_;
    std::uint64_t line_ = 1;
    std::vector<float> samples_;
    bool failed_ = false;
    bool finished_ = false;
    LineFailure failure_;
};

// Feeds the whole of `source` (from offset 0, or a stream from its position) to `reader` in
// blocks, stopping at its first problem, and finishes it; its result as ScanFileReader::finish.
// Throws std::system_error when a read fails.
bool readScanFile(const ByteSource& source, ScanFileReader& reader);

}  // namespace scanfiles
