// The row pipeline's engine, shared by its text and .npy readers: the worker threads, the chunks
// in flight (slots), the adding up of each chunk's counts in chunk order, and the delivery of the
// batches in input order on the calling thread.
#pragma once

#include "../algo/exactness.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <scanalgo/bulk_analysis.hpp>
#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/row_pipeline.hpp>

namespace scanfiles::engine {

constexpr std::size_t kSamples = scanalgo::kScanSampleCount;
constexpr unsigned kMostThreads = 256;
constexpr std::chrono::milliseconds kCheckEvery{100};
using Clock = std::chrono::steady_clock;

inline void require(bool holds, const char* message) {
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

inline unsigned threadsOf(const PipelineOptions& options) {
    require(options.chunkBytes > 0 && options.npyRowsPerChunk > 0, "row pipeline: chunkBytes and npyRowsPerChunk must be at least 1");
    return options.threads == 0 ? scanalgo::usableThreadCount() : std::min(options.threads, kMostThreads);
}

}  // namespace scanfiles::engine
