// Files of rows and .npy files read and parsed on several threads, delivered in input order.
//
// A regular file is cut into byte ranges that workers read and parse on their own; a chunk owns
// the lines that start in its range (the line rules of line_stream.hpp, the BOM at offset 0 only)
// and numbers them from 0; the counts are added up chunk after chunk, so every line and row slot
// gets the number a read from the top gives. A stream (pipe, FIFO, device) is read by one thread
// through a LineStream into large chunks of whole lines (cut short when the stream goes silent,
// so that its rows come out while it stays open), parsed on the workers in the same way; a .npy
// stream into blocks of whole rows, converted on the workers.
// At most `chunksInFlight` chunks are held at a time, whatever the input holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <scanfiles/npy_scans.hpp>
#include <scanfiles/scan_text.hpp>

namespace scanfiles {

// Consecutive row slots of one input (failed ones included), with their good scans packed.
struct RowBatch {
    std::uint64_t firstRow = 0;          // the input's slot number of the first, from 0
    std::uint64_t firstScan = 0;         // the input's good slots before it
    std::size_t rows = 0;                // slots
    std::size_t scans = 0;               // good slots: rows - failures.size()
    std::vector<LineFailure> failures;   // row: the input's slot; line: the input's line number
    std::vector<std::uint64_t> lines;    // with PipelineOptions::scanLines: each good slot's line
    std::unique_ptr<float[]> samples;    // 1200 per good slot, in slot order (not zeroed first)
    std::size_t capacity = 0;            // scans samples can hold

    const float* scan(std::size_t index) const { return samples.get() + index * 1200; }
    // Room for `wanted` scans; keeps the first `kept`.
    void reserve(std::size_t wanted, std::size_t kept);
};

// Where the bytes come from: a regular file read at offsets, or a stream read in order.
struct ByteSource {
    // Bytes [offset, offset + n) into out, fewer only where the file ends; called from several
    // threads at once. Throws std::system_error.
    std::function<std::size_t(std::uint64_t offset, char* out, std::size_t n)> readAt;
    std::uint64_t size = 0;  // with readAt: the file's size
    // Without readAt: the next bytes into out, waiting about a tenth of a second at most: 0 with
    // `ended` set at the end, 0 without it when nothing came meanwhile.
    std::function<std::size_t(char* out, std::size_t n, bool& ended)> readNext;
};

// The bytes of an open file descriptor (not closed; a stream is read from its position): read at
// offsets when it is a regular file of known size, else as a stream.
ByteSource descriptorBytes(int fd);

// A pipe's buffer raised to 1 MB for fewer, larger reads; nothing where the descriptor is no pipe
// or the kernel refuses.
void raisePipeBuffer(int fd);

struct PipelineOptions {
    unsigned threads = 1;                     // parsing threads (at most 256); 0: scanalgo::usableThreadCount()
    std::size_t chunkBytes = std::size_t{1} << 20;  // of text per chunk, at least 1
    std::size_t npyRowsPerChunk = 256;        // at least 1
    std::size_t chunksInFlight = 0;           // 0: 2 threads + 2
    std::uint64_t maxRows = std::numeric_limits<std::uint64_t>::max();  // slots delivered at most
    // Text: each good slot's line number kept in RowBatch::lines (rows are then parsed one by one).
    bool scanLines = false;
    // Run on the thread that parsed a batch, once its numbers are final (such as its analysis).
    std::function<void(RowBatch&)> work;
    // Called on the calling thread about every tenth of a second while it waits (after a chunk of
    // a file; while a stream's reading thread reads or waits, even if no line ends); false stops
    // the reading, as when the user interrupts it.
    std::function<bool()> carryOn;
    // Where the good scans go, if given: scan i of the input (from 0) to output + 1200 i, written
    // on the parsing threads (.npy rows read straight there) before `work` runs, those from
    // outputScans on dropped; a batch's scans are then read from there, not from its samples.
    float* output = nullptr;
    std::uint64_t outputScans = 0;
};

// Called on the calling thread with each batch in input order; false stops the reading.
using BatchSink = std::function<bool(RowBatch&)>;

struct PipelineRead {
    std::uint64_t rows = 0;   // slots delivered
    std::uint64_t lines = 0;  // lines of text read (those of the delivered batches)
    bool stopped = false;     // by the sink, carryOn or maxRows
};

// The rows of a file of rows from byte `offset` of `source` (a line start; the BOM is looked
// for at 0 only), its first line numbered `firstLine`. A failure of a read or of `work` is
// rethrown here once every thread has stopped; the batches before it have been delivered.
PipelineRead readTextRows(const ByteSource& source, std::uint64_t offset, std::uint64_t firstLine,
                          const PipelineOptions& options, const BatchSink& sink);

// Rows firstRow … firstRow + count - 1 of a .npy file with this header, read at offsets straight
// into the batches' arrays (or the output); or `count` rows of a stream from its position (its
// values, firstRow 0), several blocks in flight, a block cut short when the stream goes silent.
// Fewer when the input ends before them: the batch cut short is the last.
PipelineRead readNpyRows(const ByteSource& source, const NpyHeader& header, std::uint64_t firstRow,
                         std::uint64_t count, const PipelineOptions& options, const BatchSink& sink);

// A whole .npy file of scans, a regular file or a stream from its start: its header read and
// checked, then its rows as readNpyRows reads them, with scanLines each scan's row number from 1
// (0 for the one scan of shape (1200,)). Why the file gives no scans, or what is wrong with its
// size, comes as a batch of one failed slot on line 0, with the messages of npy_scans.hpp: before
// any row when the header or a regular file's size says so; after the rows read when a stream, or
// a file cut short while read, turns out to hold other than the rows it declares (read to its
// end to tell its size).
PipelineRead readNpyFile(const ByteSource& source, const PipelineOptions& options, const BatchSink& sink);

}  // namespace scanfiles
