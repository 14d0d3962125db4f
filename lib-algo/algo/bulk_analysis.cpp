// Bulk analyses and gain advice over arrays of scans.
#include <scanalgo/bulk_analysis.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>

#include <cerrno>
#endif

#include "exactness.hpp"
#include "preconditions.hpp"
#include "windows_api.hpp"

namespace scanalgo {
namespace {

// Scans per block: small enough that a thread the machine slows down holds up little.
constexpr std::size_t kMostScansPerBlock = 64;
constexpr std::size_t kBlocksPerThread = 4;

void writeRow(const AlgoResult& result, std::size_t row, const ScanAnalyses& out) {
    std::copy(result.displayData.begin(), result.displayData.end(), out.display + row * kDisplayPoints);
    for (std::size_t w = 0; w < kPeakWindowCount; ++w) {
        const PeakResult& peak = result.*kPeakWindows[w].peak;
        // Row-major: the windows of one scan lie side by side, so rows of different scans never
        // overlap.
        const std::size_t cell = row * kPeakWindowCount + w;
        out.findPeak[cell] = peak.findPeak;
        out.peakPos[cell] = peak.peakPos;
        out.peakStartPos[cell] = peak.peakStartPos;
        out.peakEndPos[cell] = peak.peakEndPos;
        out.area[cell] = peak.area;
    }
}

// One thread's share of the scans, each analysed into a context of its own.
void analyseBlocks(const float* scans, const ScanAnalyses& out, BlockQueue& blocks) {
    ScanBlockAnalyser analyser;
    std::size_t first = 0;
    std::size_t size = 0;
    while (blocks.next(first, size)) {
        const std::size_t cell = first * kPeakWindowCount;
        analyser.analyse(scans + first * kScanSamples, size,
                         {out.display + first * kDisplayPoints, out.findPeak + cell, out.peakPos + cell,
                          out.peakStartPos + cell, out.peakEndPos + cell, out.area + cell});
    }
}

unsigned threadsFor(unsigned requested) {
    if (requested == 1) return 1;  // without asking the system, for the many one-thread calls
    const unsigned usable = usableThreadCount();
    return requested == 0 ? usable : std::min(requested, usable);
}

}  // namespace

unsigned usableThreadCount() {
#if defined(__linux__)
    // The mask outgrows cpu_set_t on machines with more than 1024 CPUs: EINVAL asks for a larger one.
    for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 22); cpus *= 2) {
        cpu_set_t* const set = CPU_ALLOC(cpus);
        if (set == nullptr) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const bool tooSmall = !read && errno == EINVAL;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read) return static_cast<unsigned>(std::max(1, count));
        if (!tooSmall) break;
    }
#elif defined(_WIN32)
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void ScanBlockAnalyser::analyse(const float* scans, std::size_t count, const ScanAnalyses& out) {
    for (std::size_t i = 0; i < count; ++i) {
        const float* scan = scans + i * kScanSamples;
        std::copy(scan, scan + kScanSamples, raw_.begin());
        analyseScan(raw_, &result_, context_);
        writeRow(result_, i, out);
    }
}

bool BlockQueue::next(std::size_t& first, std::size_t& size) {
    if (failed_.load(std::memory_order_relaxed)) return false;
    first = nextBlock_.fetch_add(1, std::memory_order_relaxed) * perBlock_;
    if (first >= count_) return false;
    size = std::min(perBlock_, count_ - first);
    return true;
}

void shareBlocks(std::size_t count, unsigned threads, std::size_t mostPerBlock,
                 const std::function<void(BlockQueue&)>& share) {
    checkCondition(mostPerBlock > 0, "shareBlocks: mostPerBlock must be at least 1");
    if (count == 0) return;
    const std::size_t wanted = threadsFor(threads);
    const std::size_t perBlock = std::clamp<std::size_t>(count / (wanted * kBlocksPerThread), 1, mostPerBlock);
    const std::size_t blockCount = (count + perBlock - 1) / perBlock;
    BlockQueue blocks(count, perBlock);
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto run = [&]() noexcept {
        try {
            share(blocks);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
            blocks.failed_ = true;
        }
    };

    std::vector<std::thread> helpers;
    const std::size_t helperCount = std::min(wanted, blockCount) - 1;
    try {
        helpers.reserve(helperCount);
        for (std::size_t t = 0; t < helperCount; ++t) helpers.emplace_back(run);
    } catch (const std::exception&) {
        // Fewer threads than asked for (the system refused more): the blocks
        // are shared, so those running still take every one.
    }
    run();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

void analyseScans(const float* scans, std::size_t count, const ScanAnalyses& out, unsigned threads) {
    if (count == 0) return;
    checkCondition(scans != nullptr, "analyseScans: scans is null");
    checkCondition(out.display != nullptr && out.findPeak != nullptr && out.peakPos != nullptr &&
                       out.peakStartPos != nullptr && out.peakEndPos != nullptr && out.area != nullptr,
                   "analyseScans: an output array is null");
    shareBlocks(count, threads, kMostScansPerBlock,
                [&](BlockQueue& blocks) { analyseBlocks(scans, out, blocks); });
}

void adviseScans(GainVariant variant, const float* scans, std::size_t count, const std::int32_t* scanGain,
                 const std::int32_t* signalThreshold, const std::int32_t* targetSignal, const GainAdvices& out) {
    if (count == 0) return;
    checkCondition(scans != nullptr, "adviseScans: scans is null");
    checkCondition(scanGain != nullptr && signalThreshold != nullptr && targetSignal != nullptr,
                   "adviseScans: a gain argument array is null");
    checkCondition(out.code != nullptr && out.scanAgain != nullptr && out.suggestScanGain != nullptr,
                   "adviseScans: an output array is null");
    const auto advise = variant == GainVariant::F ? fScanPreProcess : tScanPreProcess;
    for (std::size_t i = 0; i < count; ++i) {
        const float* scan = scans + i * kScanSamples;
        // A new record for each scan, so nothing carries over from the scan before.
        PreProcessResult advice;
        out.code[i] = advise(SampleVector(scan, scan + kScanSamples), scanGain[i], signalThreshold[i], targetSignal[i],
                             &advice);
        out.scanAgain[i] = advice.scanAgain;
        out.suggestScanGain[i] = advice.suggestScanGain;
    }
}

}  // namespace scanalgo
