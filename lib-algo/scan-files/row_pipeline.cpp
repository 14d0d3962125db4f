// The text rows of the row pipeline: a regular file cut into byte ranges that the workers read and
// parse, or a stream cut into chunks of whole lines by one reading thread.
#include <scanfiles/row_pipeline.hpp>

#include "../algo/exactness.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/line_stream.hpp>

#include "line_cursor.hpp"
#include "pipeline_engine.hpp"

namespace scanfiles {

namespace {

using namespace engine;  // the pipeline's engine: Pipeline, Slot, ReadBytes, require, threadsOf

// A good row holds 1200 numbers and 1199 separators: no text holds more good rows than this gives.
constexpr std::size_t kLeastRowBytes = 2 * kSamples - 1;
constexpr std::size_t kLeastParseRoom = 16;
constexpr std::size_t kStreamReadBytes = std::size_t{1} << 20;
constexpr std::size_t kLeastStreamReadBytes = std::size_t{64} << 10;
constexpr std::size_t kExtendBytes = std::size_t{64} << 10;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The parsed chunk's lines and slots, from 0, into `slot`: good rows packed, failures in place.
void parseLines(std::string_view text, bool overlongAfter, Slot& slot) {
    RowBatch& batch = slot.batch;
    batch.rows = 0;
    batch.scans = 0;
    batch.failures.clear();
    batch.lines.clear();
    slot.lines = 0;
    slot.inOutput = false;
    std::vector<LineFailure> failures;
    while (!text.empty()) {
        // Room for every good row the rest can hold, and some for the failed ones among them.
        batch.reserve(batch.scans + text.size() / kLeastRowBytes + kLeastParseRoom, batch.scans);
        failures.clear();
        float* out = batch.samples.get() + batch.scans * kSamples;
        // One row a call when its line is wanted: the line after the call's last is then the row's.
        const std::size_t most = slot.scanLines ? 1 : batch.capacity - batch.scans;
        const RowsParsed parsed = parseRows(text, slot.lines, out, most, failures);
        if (slot.scanLines && parsed.rows == 1 && failures.empty()) batch.lines.push_back(parsed.nextLine - 1);
        // Failed slots leave the packed scans: the good ones after them move down.
        std::size_t kept = 0;
        std::size_t next = 0;
        for (std::size_t row = 0; row < parsed.rows; ++row) {
            if (next < failures.size() && failures[next].row == row) {
                batch.failures.push_back({batch.rows + row, failures[next].line, std::move(failures[next].message)});
                ++next;
                continue;
            }
            if (kept != row) std::memmove(out + kept * kSamples, out + row * kSamples, kSamples * sizeof(float));
            ++kept;
        }
        batch.rows += parsed.rows;
        batch.scans += kept;
        slot.lines = parsed.nextLine;
        text.remove_prefix(parsed.consumed);
    }
    if (overlongAfter) {
        batch.failures.push_back({batch.rows++, slot.lines++, overlongLineMessage()});
    }
}

// Chunk k of a file of rows cut into byte ranges [begin + k chunk, …) up to `end`: the lines that
// start in its range, the last read on to its line end (or only until it is known to be over-long).
class FileRanges {
public:
    FileRanges(const ByteSource& source, std::uint64_t offset, std::size_t chunkBytes)
        : source_(source), chunkBytes_(chunkBytes), begin_(offset), end_(source.size), firstStart_(offset) {
        if (offset == 0 && end_ >= kByteOrderMark.size()) {
            char start[3];
            if (source.readAt(0, start, 3) == 3 && std::string_view(start, 3) == kByteOrderMark) firstStart_ = 3;
        }
    }

    std::uint64_t chunks() const { return begin_ >= end_ ? 0 : (end_ - begin_ + chunkBytes_ - 1) / chunkBytes_; }

    void parse(std::uint64_t k, Slot& slot) const {
        const std::uint64_t a = begin_ + k * chunkBytes_;
        const std::uint64_t b = std::min<std::uint64_t>(a + chunkBytes_, end_);
        // From the byte before the range (whether a line ends there) to the byte after it (a \n
        // that belongs to a \r at its end).
        const std::uint64_t from = a > firstStart_ ? a - 1 : a;
        ReadBytes& bytes = slot.bytes;
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(b + 1, end_) - from));
        bytes.resize(source_.readAt(from, bytes.data(), bytes.size()));
        const std::uint64_t readEnd = from + bytes.size();
        const auto at = [&](std::uint64_t position) { return bytes.data()[position - from]; };

        // The first line end in [first, last) (file offsets), or last.
        const auto lineEndFrom = [&](std::uint64_t first, std::uint64_t last) {
            const char* data = bytes.data();
            const char* end = firstLineEnd(data + (first - from), data + (last - from));
            return from + static_cast<std::uint64_t>(end - data);
        };
        std::uint64_t start = firstStart_;
        if (a > firstStart_) {
            const std::uint64_t end = lineEndFrom(from, std::min(b, readEnd));
            start = end + 1;
            if (end < readEnd && at(end) == '\r' && start < readEnd && at(start) == '\n') ++start;
        }
        if (start >= b || start >= readEnd) {
            parseLines({}, false, slot);
            return;
        }
        // The line holding the range's last byte: where it starts, and where its text ends.
        const std::uint64_t last = std::min(b, readEnd) - 1;
        std::uint64_t lastStart = last;
        while (lastStart > start && !isLineEnd(at(lastStart - 1))) --lastStart;
        std::uint64_t stop = last;  // its line end, or the file's end
        bool overlong = false;
        if (!isLineEnd(at(last))) {
            for (std::uint64_t searched = last + 1;;) {
                const std::uint64_t held = from + bytes.size();
                stop = lineEndFrom(searched, held);
                if (stop - lastStart > kMaxLineBytes) {
                    overlong = true;
                    break;
                }
                if (stop < held || !extend(bytes, from)) break;
                searched = held;
            }
        }
        const std::uint64_t textEnd = overlong ? lastStart : std::min(stop + 1, from + bytes.size());
        parseLines(std::string_view(bytes.data() + (start - from), static_cast<std::size_t>(textEnd - start)), overlong,
                   slot);
    }

private:
    // More of the file after `bytes`, which starts at `from`; false at its end.
    bool extend(ReadBytes& bytes, std::uint64_t from) const {
        const std::size_t had = bytes.size();
        bytes.resize(had + kExtendBytes);
        const std::size_t got = source_.readAt(from + had, bytes.data() + had, kExtendBytes);
        bytes.resize(had + got);
        return got > 0;
    }

    const ByteSource& source_;
    std::uint64_t chunkBytes_;
    std::uint64_t begin_;
    std::uint64_t end_;
    std::uint64_t firstStart_;  // the first line's start: past the BOM
};

// A stream cut into chunks of whole lines as the LineStream cuts it, one over-long line or a
// silence ending a chunk.
void produceChunks(const ByteSource& source, std::uint64_t offset, std::size_t chunkBytes, Pipeline& pipeline) {
    LineStream stream(offset);
    // Reads of about a chunk, not zeroed first.
    const std::size_t blockBytes = std::clamp(chunkBytes, kLeastStreamReadBytes, kStreamReadBytes);
    const std::unique_ptr<char[]> block(new char[blockBytes]);
    Slot* slot = nullptr;
    auto take = [&](const std::vector<LineChunk>& chunks) {
        for (const LineChunk& chunk : chunks) {
            // A line that ends at \r and an empty one after it ("\r" "\n") would read as one \r\n.
            if (slot != nullptr && !slot->text.empty() && slot->text.back() == '\r' && !chunk.text.empty() &&
                chunk.text.front() == '\n') {
                pipeline.offer();
                slot = nullptr;
            }
            if (slot == nullptr) {
                if ((slot = pipeline.nextFree()) == nullptr) return false;
                slot->text.clear();
                slot->overlongAfter = false;
            }
            slot->text.append(chunk.text.data(), chunk.text.size());
            slot->overlongAfter = chunk.overlong;
            if (chunk.overlong || slot->text.size() >= chunkBytes) {
                pipeline.offer();
                slot = nullptr;
            }
        }
        return true;
    };
    for (bool ended = false; !ended;) {
        if (pipeline.stopping().load()) return;
        const std::size_t got = source.readNext(block.get(), blockBytes, ended);
        pipeline.tick();
        if (got > 0 && !take(stream.feed(std::string_view(block.get(), got)))) return;
        // A stream gone silent: its whole lines so far are parsed now, so that their results come
        // out while it stays open (a \n after a final \r is the LineStream's to drop).
        if (got == 0 && !ended && slot != nullptr && !slot->text.empty()) {
            pipeline.offer();
            slot = nullptr;
        }
    }
    if (pipeline.stopping().load() || !take(stream.finish())) return;
    if (slot != nullptr) pipeline.offer();
    pipeline.finish();
}

}  // namespace

void RowBatch::reserve(std::size_t wanted, std::size_t kept) {
    if (wanted <= capacity) return;
    std::unique_ptr<float[]> grown(new float[wanted * kSamples]);
    if (kept > 0) std::memcpy(grown.get(), samples.get(), kept * kSamples * sizeof(float));
    samples = std::move(grown);
    capacity = wanted;
}

PipelineRead readTextRows(const ByteSource& source, std::uint64_t offset, std::uint64_t firstLine,
                          const PipelineOptions& options, const BatchSink& sink) {
    require(static_cast<bool>(source.readAt) != static_cast<bool>(source.readNext),
            "readTextRows: a source reads at offsets or as a stream, one of the two");
    Pipeline pipeline(options, threadsOf(options));
    if (source.readAt) {
        const FileRanges ranges(source, offset, options.chunkBytes);
        pipeline.finish(ranges.chunks(), true);
        return pipeline.run(firstLine, [&](std::uint64_t k, Slot& slot) { ranges.parse(k, slot); }, {}, sink);
    }
    const auto parse = [](std::uint64_t, Slot& slot) { parseLines(slot.text, slot.overlongAfter, slot); };
    return pipeline.run(firstLine, parse, [&] { produceChunks(source, offset, options.chunkBytes, pipeline); }, sink);
}

}  // namespace scanfiles
