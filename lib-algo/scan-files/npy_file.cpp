#include <scanfiles/row_pipeline.hpp>

#include "../algo/exactness.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace scanfiles {

namespace {

constexpr std::size_t kCountBlockBytes = std::size_t{1} << 20;

// Reading stops: the sink or carryOn said so.
struct Stopped {};

// The first bytes of the file, as many as the header may need (fewer where it ends).
std::string headerBytes(const ByteSource& source, const PipelineOptions& options) {
    std::string prefix(source.readAt ? static_cast<std::size_t>(std::min<std::uint64_t>(source.size, kNpyHeaderReadBytes))
                                     : kNpyHeaderReadBytes,
                       '\0');
    if (source.readAt) {
        prefix.resize(source.readAt(0, prefix.data(), prefix.size()));
        return prefix;
    }
    std::size_t have = 0;
    for (bool ended = false; have < prefix.size() && !ended;) {
        const std::size_t got = source.readNext(prefix.data() + have, prefix.size() - have, ended);
        have += got;
        if (got == 0 && !ended && options.carryOn && !options.carryOn()) throw Stopped{};
    }
    prefix.resize(have);
    return prefix;
}

// The bytes of a file from `offset` to its end (at offsets), or of the rest of a stream.
std::uint64_t bytesLeft(const ByteSource& source, std::uint64_t offset, const PipelineOptions& options) {
    const std::unique_ptr<char[]> block(new char[kCountBlockBytes]);
    std::uint64_t left = 0;
    if (source.readAt) {
        for (std::size_t got; (got = source.readAt(offset + left, block.get(), kCountBlockBytes)) > 0;) left += got;
        return left;
    }
    for (bool ended = false; !ended;) {
        const std::size_t got = source.readNext(block.get(), kCountBlockBytes, ended);
        left += got;
        if (got == 0 && !ended && options.carryOn && !options.carryOn()) throw Stopped{};
    }
    return left;
}

}  // namespace

PipelineRead readNpyFile(const ByteSource& source, const PipelineOptions& options, const BatchSink& sink) {
    PipelineRead read;
    bool sinkStopped = false;
    // The whole input refused, as one failed slot after the rows delivered.
    const auto refuse = [&](const std::string& message) {
        RowBatch batch;
        batch.firstRow = read.rows;
        batch.rows = 1;
        batch.failures.push_back({read.rows, 0, message});
        ++read.rows;
        if (!sink(batch)) read.stopped = true;
        return read;
    };
    try {
        const std::string prefix = headerBytes(source, options);
        const NpyHeaderRead header = readNpyHeader(reinterpret_cast<const unsigned char*>(prefix.data()), prefix.size());
        if (!header.ok) return refuse(header.message);
        if (source.readAt) {
            const std::string problem = npySizeProblem(header.header, source.size);
            if (!problem.empty()) return refuse(problem);
        }
        // A stream's values start with those read with the header.
        std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(header.header.dataOffset, prefix.size()));
        std::uint64_t streamBytes = prefix.size();
        ByteSource values = source;
        if (!source.readAt) {
            values.readNext = [&](char* out, std::size_t n, bool& ended) {
                if (taken < prefix.size()) {
                    const std::size_t got = std::min(n, prefix.size() - taken);
                    std::memcpy(out, prefix.data() + taken, got);
                    taken += got;
                    return got;
                }
                const std::size_t got = source.readNext(out, n, ended);
                streamBytes += got;
                return got;
            };
        }
        PipelineOptions rowOptions = options;
        const bool oneScan = header.header.rows < 0;
        if (options.scanLines) {
            rowOptions.work = [&](RowBatch& batch) {
                batch.lines.resize(batch.scans);
                for (std::size_t i = 0; i < batch.scans; ++i) batch.lines[i] = oneScan ? 0 : batch.firstRow + i + 1;
                if (options.work) options.work(batch);
            };
        }
        bool interrupted = false;
        if (options.carryOn) {
            rowOptions.carryOn = [&] {
                interrupted = interrupted || !options.carryOn();
                return !interrupted;
            };
        }
        const std::uint64_t count = npyScans(header.header);
        const PipelineRead got = readNpyRows(values, header.header, 0, count, rowOptions, [&](RowBatch& batch) {
            sinkStopped = !sink(batch);
            return !sinkStopped;
        });
        read.rows = got.rows;
        read.stopped = sinkStopped || interrupted;
        if (read.stopped || (got.rows == count && source.readAt)) return read;
        const std::uint64_t rowEnd = header.header.dataOffset + got.rows * npyScanBytes(header.header);
        const std::uint64_t total =
            source.readAt ? rowEnd + bytesLeft(source, rowEnd, options) : streamBytes + bytesLeft(source, 0, options);
        const std::string problem = npySizeProblem(header.header, total);
        if (!problem.empty()) return refuse(problem);
    } catch (const Stopped&) {
        read.stopped = true;
    }
    return read;
}

}  // namespace scanfiles
