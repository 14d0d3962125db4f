// A scan file's text read through the stored-scan reader in blocks of a given size, as a
// stream of file reads delivers it: the one driver that the reader's tests and its fuzzer share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/scan_file_reader.hpp>

namespace scantest {

struct ScanTextRead {
    bool ok = true;
    scanfiles::LineFailure failure;  // when not ok
    std::vector<float> samples;      // the scan, when ok
};

inline ScanTextRead readScanTextInBlocks(std::string_view text, std::size_t block) {
    scanfiles::ScanFileReader reader;
    for (std::size_t at = 0; at < text.size() && reader.feed(text.substr(at, block)); at += block) {}
    ScanTextRead read;
    read.ok = reader.finish();
    if (read.ok) {
        read.samples.assign(reader.samples(), reader.samples() + scanalgo::kScanSampleCount);
    } else {
        read.failure = reader.failure();
    }
    return read;
}

}  // namespace scantest
