#include <scanfiles/scan_file_reader.hpp>

#include "../algo/exactness.hpp"

#include <memory>
#include <stdexcept>

#include <scanalgo/scan_geometry.hpp>

namespace scanfiles {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

}  // namespace

ScanFileReader::ScanFileReader() : samples_(scanalgo::kScanSampleCount) {}

bool ScanFileReader::feed(std::string_view block) {
    if (finished_) throw std::logic_error("ScanFileReader: fed after finish");
    if (!failed_) take(stream_.feed(block));
    return !failed_;
}

bool ScanFileReader::finish() {
    if (finished_) throw std::logic_error("ScanFileReader: finished twice");
    finished_ = true;
    if (!failed_) take(stream_.finish());
    if (!failed_) failed_ = !finishScanText(state_, failure_);
    return !failed_;
}

void ScanFileReader::take(const std::vector<LineChunk>& chunks) {
    for (const LineChunk& chunk : chunks) {
        if (failed_) return;
        if (chunk.overlong) {
            failure_ = {0, line_, overlongLineMessage()};
            failed_ = true;
            return;
        }
        failed_ = !addScanLines(state_, chunk.text, line_, samples_.data(), failure_);
    }
}

bool readScanFile(const ByteSource& source, ScanFileReader& reader) {
    const std::unique_ptr<char[]> block(new char[kBlockBytes]);
    bool wanted = true;
    if (source.readAt) {
        for (std::uint64_t at = 0; wanted;) {
            const std::size_t got = source.readAt(at, block.get(), kBlockBytes);
            if (got == 0) break;
            at += got;
            wanted = reader.feed(std::string_view(block.get(), got));
        }
    } else {
        for (bool ended = false; wanted && !ended;) {
            const std::size_t got = source.readNext(block.get(), kBlockBytes, ended);
            if (got > 0) wanted = reader.feed(std::string_view(block.get(), got));
        }
    }
    return reader.finish();
}

}  // namespace scanfiles
