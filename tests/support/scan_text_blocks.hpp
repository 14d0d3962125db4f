// A scan file's text read through the stored-scan reader in blocks of a given size, as a
// stream of file reads delivers it: the one driver that the reader's tests and its fuzzer share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/line_stream.hpp>
#include <scanfiles/scan_text.hpp>

namespace scantest {

struct ScanTextRead {
    bool ok = true;
    scanfiles::LineFailure failure;  // when not ok
    std::vector<float> samples;      // the scan, when ok
};

inline ScanTextRead readScanTextInBlocks(std::string_view text, std::size_t block) {
    scanfiles::LineStream stream;
    scanfiles::ScanText state;
    ScanTextRead read;
    read.samples.resize(static_cast<std::size_t>(scanalgo::kScanSampleCount));
    std::uint64_t line = 1;
    auto take = [&](const std::vector<scanfiles::LineChunk>& chunks) {
        for (const auto& chunk : chunks) {
            if (!read.ok) return;
            if (chunk.overlong) {
                read.failure = {0, line, scanfiles::overlongLineMessage()};
                read.ok = false;
            } else {
                read.ok = scanfiles::addScanLines(state, chunk.text, line, read.samples.data(), read.failure);
            }
        }
    };
    for (std::size_t at = 0; at < text.size() && read.ok; at += block) take(stream.feed(text.substr(at, block)));
    if (read.ok) take(stream.finish());
    if (read.ok) read.ok = scanfiles::finishScanText(state, read.failure);
    return read;
}

}  // namespace scantest
