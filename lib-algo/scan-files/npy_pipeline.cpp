// The .npy rows of the row pipeline: read at offsets by the workers, or from a stream in order.
#include <scanfiles/row_pipeline.hpp>

#include "../algo/exactness.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "pipeline_engine.hpp"

namespace scanfiles {

namespace {

using namespace engine;  // the pipeline's engine: Pipeline, Slot, ReadBytes, require, threadsOf

// A .npy stream's rows, in order: chunks of up to `perChunk` whole rows (fewer when the stream goes
// silent), `count` rows at most; a row cut short at the stream's end is left unread.
void produceNpyBlocks(const ByteSource& source, std::size_t rowBytes, std::size_t perChunk, std::uint64_t count,
                      Pipeline& pipeline) {
    std::string carry;  // the start of a row not whole yet
    bool ended = false;
    for (std::uint64_t left = count; left > 0 && !ended;) {
        Slot* slot = pipeline.nextFree();
        if (slot == nullptr) return;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, left)) * rowBytes;
        ReadBytes& bytes = slot->bytes;
        bytes.resize(wanted);
        std::memcpy(bytes.data(), carry.data(), carry.size());
        std::size_t have = carry.size();
        while (have < wanted && !ended) {
            const std::size_t got = source.readNext(bytes.data() + have, wanted - have, ended);
            pipeline.tick();
            if (pipeline.stopping().load()) return;
            have += got;
            // Gone silent: the whole rows so far are parsed now, so that they come out while it stays open.
            if (got == 0 && !ended && have >= rowBytes) break;
        }
        const std::size_t whole = have / rowBytes * rowBytes;
        carry.assign(bytes.data() + whole, have - whole);
        bytes.resize(whole);
        if (whole == 0) continue;  // the slot stays free for the next try
        left -= whole / rowBytes;
        pipeline.offer();
    }
    pipeline.finish();
}

}  // namespace

PipelineRead readNpyRows(const ByteSource& source, const NpyHeader& header, std::uint64_t firstRow,
                         std::uint64_t count, const PipelineOptions& options, const BatchSink& sink) {
    require(static_cast<bool>(source.readAt) != static_cast<bool>(source.readNext),
            "readNpyRows: a source reads at offsets or as a stream, one of the two");
    const std::size_t rowBytes = npyScanBytes(header);
    const std::size_t perChunk = options.npyRowsPerChunk;
    Pipeline pipeline(options, threadsOf(options));
    const std::uint32_t one = 1;
    unsigned char lowByte = 0;
    std::memcpy(&lowByte, &one, 1);
    // '<f4' on a little-endian host needs no conversion: its bytes go straight into the array.
    const bool asStored = !header.doubles && lowByte == 1;
    if (!source.readAt) {
        require(firstRow == 0, "readNpyRows: a stream is read from its position, firstRow 0");
        const auto convert = [&](std::uint64_t, Slot& slot) {
            RowBatch& batch = slot.batch;
            const std::size_t rows = slot.bytes.size() / rowBytes;
            batch.failures.clear();
            batch.lines.clear();
            batch.reserve(rows, 0);
            slot.inOutput = false;
            if (asStored) {
                std::memcpy(batch.samples.get(), slot.bytes.data(), rows * rowBytes);
            } else {
                npyRowsToSamples(reinterpret_cast<const unsigned char*>(slot.bytes.data()), rows, header.doubles,
                                 batch.samples.get());
            }
            batch.rows = rows;
            batch.scans = rows;
            slot.lines = 0;
            slot.cutShort = false;
        };
        return pipeline.run(0, convert, [&] { produceNpyBlocks(source, rowBytes, perChunk, count, pipeline); }, sink);
    }
    pipeline.finish((count + perChunk - 1) / perChunk, true);
    const auto parse = [&](std::uint64_t k, Slot& slot) {
        RowBatch& batch = slot.batch;
        const std::uint64_t first = k * perChunk;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, count - first));
        batch.failures.clear();
        batch.lines.clear();
        const std::uint64_t at = header.dataOffset + (firstRow + first) * rowBytes;
        // Chunk k's scans are scans k perChunk … of the output: read there when they fit.
        slot.inOutput = options.output != nullptr && first + wanted <= options.outputScans;
        if (!slot.inOutput) batch.reserve(wanted, 0);
        float* into = slot.inOutput ? options.output + first * kSamples : batch.samples.get();
        std::size_t rows = 0;
        if (asStored) {
            rows = source.readAt(at, reinterpret_cast<char*>(into), wanted * rowBytes) / rowBytes;
        } else {
            slot.bytes.resize(wanted * rowBytes);
            rows = source.readAt(at, slot.bytes.data(), slot.bytes.size()) / rowBytes;
            npyRowsToSamples(reinterpret_cast<const unsigned char*>(slot.bytes.data()), rows, header.doubles, into);
        }
        batch.rows = rows;
        batch.scans = rows;
        slot.lines = 0;
        slot.cutShort = rows < wanted;
    };
    return pipeline.run(0, parse, {}, sink);
}

}  // namespace scanfiles
