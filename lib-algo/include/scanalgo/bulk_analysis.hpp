// Many scans in one call: analyses spread over threads, and gain advice, each
// written into caller-owned arrays with one row per scan.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <scanalgo/scan_analysis.hpp>

namespace scanalgo {

// Where analyseScans writes: row-major arrays whose row i belongs to scan i.
// `display` has kDisplayPointCount columns, the others one column per peak
// window, in kPeakWindows' order.
struct ScanAnalyses {
    float* display = nullptr;
    bool* findPeak = nullptr;
    std::int32_t* peakPos = nullptr;
    std::int32_t* peakStartPos = nullptr;
    std::int32_t* peakEndPos = nullptr;
    float* area = nullptr;
};

// Analyses the `count` scans of kScanSampleCount samples each that lie one
// after the other from `scans`, exactly as processScan does, and writes scan
// i's display curve and peaks into row i of `out`. The scans are spread over
// `threads` threads (1: the calling thread alone; 0: as many as
// usableThreadCount(); never more than usableThreadCount(), nor than there are
// scans: more would only add the cost of starting them), the calling thread one
// of them, each analysing into a context of its own: the process-wide published context
// (getAnalysisContext) is neither read nor changed. Refuses, with
// std::runtime_error, null arrays when `count` > 0; a failure on a thread is
// rethrown here once every thread has stopped.
void analyseScans(const float* scans, std::size_t count, const ScanAnalyses& out, unsigned threads);

// What each thread of analyseScans keeps from one block of scans to the next: the copy of a scan's
// samples, its result and its analysis context. For callers that spread blocks over threads of
// their own (shareBlocks); one object per thread.
class ScanBlockAnalyser {
public:
    // Analyses the `count` scans that lie one after the other from `scans`, exactly as processScan
    // does, into rows 0 … count − 1 of `out`, on the calling thread.
    void analyse(const float* scans, std::size_t count, const ScanAnalyses& out);

private:
    SampleVector raw_ = SampleVector(static_cast<std::size_t>(kScanSampleCount));
    AlgoResult result_;
    AnalysisContext context_;
};

// The hardware threads the calling thread may run on, at least 1: its CPU
// affinity (sched_getaffinity) on Linux, the process's affinity mask on
// Windows, elsewhere std::thread::hardware_concurrency(). The threads
// analyseScans starts share the calling thread's affinity.
unsigned usableThreadCount();

// The blocks of shareBlocks, handed out one at a time, so that a thread the
// machine slows down takes fewer of them.
class BlockQueue {
public:
    BlockQueue(std::size_t count, std::size_t perBlock) : count_(count), perBlock_(perBlock) {}

    // The next block's first item and size; false once none is left or a thread has failed.
    bool next(std::size_t& first, std::size_t& size);

private:
    friend void shareBlocks(std::size_t, unsigned, std::size_t, const std::function<void(BlockQueue&)>&);

    std::size_t count_;
    std::size_t perBlock_;
    std::atomic<std::size_t> nextBlock_{0};
    std::atomic<bool> failed_{false};
};

// Runs share(blocks) on up to `threads` threads at once, counted as for
// analyseScans (0: usableThreadCount(); never more than it, nor than there are
// blocks), the calling thread one of them; each takes blocks of `count` items
// until none is left. A block holds count / (4 · threads) items, at least 1 and
// at most `mostPerBlock`. When a thread's share throws, the others take no more
// blocks, and the first exception is rethrown here once every thread has
// stopped. A thread the system refuses to start is left out.
void shareBlocks(std::size_t count, unsigned threads, std::size_t mostPerBlock,
                 const std::function<void(BlockQueue&)>& share);

enum class GainVariant { F, T };

// Where adviseScans writes: one value per scan.
struct GainAdvices {
    std::int32_t* code = nullptr;
    bool* scanAgain = nullptr;
    std::int32_t* suggestScanGain = nullptr;
};

// fScanPreProcess or tScanPreProcess of each of the `count` scans laid out as
// for analyseScans, with scan i's own gain, threshold and target (arrays of
// `count` values), on the calling thread. Refuses null arrays when `count` > 0.
void adviseScans(GainVariant variant, const float* scans, std::size_t count, const std::int32_t* scanGain,
                 const std::int32_t* signalThreshold, const std::int32_t* targetSignal, const GainAdvices& out);

}  // namespace scanalgo
