#include <scanfiles/row_pipeline.hpp>

#include "../algo/exactness.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <scanalgo/bulk_analysis.hpp>
#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/line_stream.hpp>

#include "line_cursor.hpp"

namespace scanfiles {

namespace {

constexpr std::size_t kSamples = scanalgo::kScanSampleCount;
// A good row holds 1200 numbers and 1199 separators: no text holds more good rows than this gives.
constexpr std::size_t kLeastRowBytes = 2 * kSamples - 1;
constexpr std::size_t kLeastParseRoom = 16;
constexpr std::size_t kStreamReadBytes = std::size_t{1} << 20;
constexpr std::size_t kLeastStreamReadBytes = std::size_t{64} << 10;
constexpr unsigned kMostThreads = 256;
constexpr std::chrono::milliseconds kCheckEvery{100};
using Clock = std::chrono::steady_clock;
constexpr std::size_t kExtendBytes = std::size_t{64} << 10;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void require(bool holds, const char* message) {
    if (!holds) throw std::invalid_argument(message);
}

// Bytes read from a file, not zeroed first; growing keeps them.
class ReadBytes {
public:
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void resize(std::size_t size) {
        if (size > capacity_) {
            const std::size_t capacity = std::max(size, 2 * capacity_);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        size_ = size;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// One chunk's work: its input (stream text, or the bytes a worker reads), and its batch.
struct Slot {
    std::string text;           // stream: whole lines
    ReadBytes bytes;            // a file's range, or .npy values to convert
    bool overlongAfter = false; // stream: one over-long line follows the text
    RowBatch batch;
    std::uint64_t lines = 0;    // counted where parsed
    bool cutShort = false;      // .npy: the file ended within the chunk
    bool inOutput = false;      // its scans were read straight into the options' output
    bool scanLines = false;     // the options' scanLines
    bool done = false;
};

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

// The threads, the chunks in flight, and the adding up of counts in chunk order.
class Pipeline {
public:
    Pipeline(const PipelineOptions& options, unsigned threads)
        : options_(options),
          threads_(threads),
          slots_(options.chunksInFlight > 0 ? options.chunksInFlight : 2 * std::size_t{threads} + 2) {
        for (Slot& slot : slots_) slot.scanLines = options.scanLines;
    }

    // Runs `parse(k, slot)` for every chunk on the workers and `produce` (if any) on a thread of
    // its own, which calls offer() for each chunk and finish() after the last.
    template <class Parse>
    PipelineRead run(std::uint64_t firstLine, const Parse& parse, const std::function<void()>& produce,
                     const BatchSink& sink) {
        std::vector<std::thread> started;
        auto stopAll = [&] {
            stop();
            for (std::thread& thread : started) thread.join();
        };
        PipelineRead read;
        try {
            if (produce) started.emplace_back([this, &produce] { guarded(produce); });
            for (unsigned t = 0; t < threads_; ++t) started.emplace_back([this, &parse, firstLine] {
                guarded([&] { work(parse, firstLine); });
            });
            read = consume(sink);
        } catch (...) {
            stopAll();
            throw;
        }
        stopAll();
        if (failure_) std::rethrow_exception(failure_);
        return read;
    }

    // For the producer: the chunk `available` may be filled once this returns (null: stopping).
    Slot* nextFree() {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return stopping_ || available_ < delivered_ + slots_.size(); });
        return stopping_ ? nullptr : &slotOf(available_);
    }
    void offer() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++available_;
        }
        claimable_.notify_one();
    }
    // No chunk after those offered, or after the first `chunks` when setCount.
    void finish(std::uint64_t chunks = 0, bool setCount = false) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (setCount) available_ = chunks;
            known_ = true;
        }
        claimable_.notify_all();
        done_.notify_one();
    }

    const std::atomic<bool>& stopping() const { return stoppingFlag_; }

    // For the producer, after each read: wakes the calling thread to ask carryOn, every tenth of
    // a second at most.
    void tick() {
        const Clock::time_point now = Clock::now();
        if (now - lastTick_ < kCheckEvery) return;
        lastTick_ = now;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ticked_ = true;
        }
        done_.notify_one();
    }

private:
    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stoppingFlag_ = true;
        for (std::condition_variable* waiters : {&claimable_, &numbered_cv_, &done_, &freed_}) waiters->notify_all();
    }

    // The batches, in order, to the sink: on the calling thread.
    PipelineRead consume(const BatchSink& sink) {
        PipelineRead read;
        for (std::uint64_t k = 0;; ++k) {
            Slot& slot = slotOf(k);
            bool wanted = true;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                const auto ready = [&] { return stopping_ || slot.done || (known_ && k >= available_); };
                // A stream may give no chunk for long (an endless line, a FIFO that stays open):
                // its reading thread ticks meanwhile.
                for (;;) {
                    done_.wait(lock, [&] { return ready() || ticked_; });
                    const bool check = ticked_ || Clock::now() - lastCheck_ >= kCheckEvery;
                    ticked_ = false;
                    if (check && options_.carryOn) {
                        lock.unlock();
                        wanted = options_.carryOn();
                        lastCheck_ = Clock::now();
                        lock.lock();
                    }
                    if (ready() || !wanted) break;
                }
                if (stopping_ || !slot.done || !wanted) {
                    read.stopped = !wanted;
                    break;
                }
            }
            bool more = deliver(slot, read, sink);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                slot.done = false;
                ++delivered_;
            }
            claimable_.notify_one();
            freed_.notify_one();
            if (!more) {
                read.stopped = true;
                break;
            }
        }
        return read;
    }

    template <class Body>
    void guarded(const Body& body) noexcept {
        try {
            body();
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            stop();
        }
    }

    template <class Parse>
    void work(const Parse& parse, std::uint64_t firstLine) {
        for (;;) {
            std::uint64_t k = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                claimable_.wait(lock, [&] {
                    return stopping_ || (known_ && claimed_ >= available_) ||
                           (claimed_ < available_ && claimed_ < delivered_ + slots_.size());
                });
                if (stopping_ || claimed_ >= available_) return;
                k = claimed_++;
            }
            Slot& slot = slotOf(k);
            parse(k, slot);
            // Numbered once the chunks before it are: their counts added up, in order.
            std::uint64_t linesBefore = 0;
            std::uint64_t rowsBefore = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                numbered_cv_.wait(lock, [&] { return stopping_ || numbered_ == k; });
                if (stopping_) return;
                linesBefore = linesBefore_;
                rowsBefore = rowsBefore_;
                slot.batch.firstScan = scansBefore_;
                linesBefore_ += slot.lines;
                rowsBefore_ += slot.batch.rows;
                scansBefore_ += slot.batch.scans;
                ++numbered_;
            }
            numbered_cv_.notify_all();
            if (options_.output != nullptr && !slot.inOutput) toOutput(slot.batch);
            slot.batch.firstRow = rowsBefore;
            for (LineFailure& failure : slot.batch.failures) {
                failure.row += rowsBefore;
                failure.line += firstLine + linesBefore;
            }
            for (std::uint64_t& line : slot.batch.lines) line += firstLine + linesBefore;
            if (options_.work) options_.work(slot.batch);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                slot.done = true;
            }
            done_.notify_one();
        }
    }

    void toOutput(const RowBatch& batch) const {
        if (batch.firstScan >= options_.outputScans) return;
        const std::uint64_t room = options_.outputScans - batch.firstScan;
        const std::size_t scans = static_cast<std::size_t>(std::min<std::uint64_t>(batch.scans, room));
        if (scans > 0) {
            std::memcpy(options_.output + batch.firstScan * kSamples, batch.scan(0), scans * kSamples * sizeof(float));
        }
    }

    // Hands the batch (cut at maxRows) to the sink; false once the reading should stop.
    bool deliver(Slot& slot, PipelineRead& read, const BatchSink& sink) {
        RowBatch& batch = slot.batch;
        const std::uint64_t room = options_.maxRows - read.rows;
        bool more = !slot.cutShort;
        if (batch.rows >= room) {
            batch.rows = static_cast<std::size_t>(room);
            while (!batch.failures.empty() && batch.failures.back().row >= batch.firstRow + room) batch.failures.pop_back();
            batch.scans = batch.rows - batch.failures.size();
            if (batch.lines.size() > batch.scans) batch.lines.resize(batch.scans);
            more = false;
        }
        read.rows += batch.rows;
        read.lines += slot.lines;
        if (batch.rows > 0 && !sink(batch)) more = false;
        return more && read.rows < options_.maxRows;
    }

    const PipelineOptions& options_;
    unsigned threads_;
    // Chunk k's slot (the remainder fits size_t on every target).
    Slot& slotOf(std::uint64_t k) { return slots_[static_cast<std::size_t>(k % slots_.size())]; }

    std::vector<Slot> slots_;  // chunk k in slots_[k % size]
    std::mutex mutex_;
    // Who waits for what: workers for a chunk to claim and for the chunks before theirs to be
    // numbered, the calling thread for the next batch, the stream's reader for a free slot.
    std::condition_variable claimable_;
    std::condition_variable numbered_cv_;
    std::condition_variable done_;
    std::condition_variable freed_;
    bool stopping_ = false;
    std::atomic<bool> stoppingFlag_{false};
    bool ticked_ = false;
    Clock::time_point lastTick_ = Clock::now();   // the producer's
    Clock::time_point lastCheck_ = Clock::now();  // the calling thread's
    std::exception_ptr failure_;
    std::uint64_t available_ = 0;  // chunks that can be parsed
    bool known_ = false;           // available_ is the count of chunks
    std::uint64_t claimed_ = 0;
    std::uint64_t numbered_ = 0;
    std::uint64_t linesBefore_ = 0;
    std::uint64_t rowsBefore_ = 0;
    std::uint64_t scansBefore_ = 0;
    std::uint64_t delivered_ = 0;
};

unsigned threadsOf(const PipelineOptions& options) {
    require(options.chunkBytes > 0 && options.npyRowsPerChunk > 0, "row pipeline: chunkBytes and npyRowsPerChunk must be at least 1");
    return options.threads == 0 ? scanalgo::usableThreadCount() : std::min(options.threads, kMostThreads);
}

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
