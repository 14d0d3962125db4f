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

constexpr std::size_t kScanSamples = static_cast<std::size_t>(kScanSampleCount);
constexpr std::size_t kDisplayPoints = static_cast<std::size_t>(kDisplayPointCount);

// Blocks of scans are handed out one at a time, so that a thread the machine
// slows down takes fewer of them.
constexpr std::size_t kMostScansPerBlock = 64;
constexpr std::size_t kBlocksPerThread = 4;

struct SharedWork {
    SharedWork(const float* allScans, std::size_t scanCount, std::size_t blockSize, const ScanAnalyses& rows)
        : scans(allScans), count(scanCount), scansPerBlock(blockSize), out(rows) {}

    const float* scans;
    std::size_t count;
    std::size_t scansPerBlock;
    const ScanAnalyses& out;
    std::atomic<std::size_t> nextBlock{0};
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
};

void writeRow(const AlgoResult& result, std::size_t row, const ScanAnalyses& out) {
    std::copy(result.displayData.begin(), result.displayData.end(), out.display + row * kDisplayPoints);
    for (std::size_t w = 0; w < kPeakWindowCount; ++w) {
        const PeakResult& peak = result.*kPeakWindows[w].peak;
        const std::size_t cell = row * kPeakWindowCount + w;
        out.findPeak[cell] = peak.findPeak;
        out.peakPos[cell] = peak.peakPos;
        out.peakStartPos[cell] = peak.peakStartPos;
        out.peakEndPos[cell] = peak.peakEndPos;
        out.area[cell] = peak.area;
    }
}

// One thread's share: blocks until none is left or another thread failed.
void analyseBlocks(SharedWork& work) noexcept {
    try {
        SampleVector raw(kScanSamples);
        AlgoResult result;
        AnalysisContext context;
        while (!work.failed.load(std::memory_order_relaxed)) {
            const std::size_t first = work.nextBlock.fetch_add(1, std::memory_order_relaxed) * work.scansPerBlock;
            if (first >= work.count) break;
            const std::size_t end = std::min(work.count, first + work.scansPerBlock);
            for (std::size_t i = first; i < end; ++i) {
                const float* scan = work.scans + i * kScanSamples;
                std::copy(scan, scan + kScanSamples, raw.begin());
                analyseScan(raw, &result, context);
                writeRow(result, i, work.out);
            }
        }
    } catch (...) {
        const std::lock_guard<std::mutex> lock(work.failureMutex);
        if (!work.failure) work.failure = std::current_exception();
        work.failed = true;
    }
}

unsigned threadsFor(unsigned requested) {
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

void analyseScans(const float* scans, std::size_t count, const ScanAnalyses& out, unsigned threads) {
    if (count == 0) return;
    checkCondition(scans != nullptr, "analyseScans: scans is null");
    checkCondition(out.display != nullptr && out.findPeak != nullptr && out.peakPos != nullptr &&
                       out.peakStartPos != nullptr && out.peakEndPos != nullptr && out.area != nullptr,
                   "analyseScans: an output array is null");

    const std::size_t wanted = threadsFor(threads);
    const std::size_t scansPerBlock = std::clamp<std::size_t>(count / (wanted * kBlocksPerThread), 1, kMostScansPerBlock);
    const std::size_t blocks = (count + scansPerBlock - 1) / scansPerBlock;
    SharedWork work(scans, count, scansPerBlock, out);

    std::vector<std::thread> helpers;
    const std::size_t helperCount = std::min(wanted, blocks) - 1;
    try {
        helpers.reserve(helperCount);
        for (std::size_t t = 0; t < helperCount; ++t) helpers.emplace_back(analyseBlocks, std::ref(work));
    } catch (const std::exception&) {
        // Fewer threads than asked for (the system refused more): the blocks
        // are shared, so those running still analyse every scan.
    }
    analyseBlocks(work);
    for (std::thread& helper : helpers) helper.join();
    if (work.failure) std::rethrow_exception(work.failure);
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
        PreProcessResult advice;
        out.code[i] = advise(SampleVector(scan, scan + kScanSamples), scanGain[i], signalThreshold[i], targetSignal[i],
                             &advice);
        out.scanAgain[i] = advice.scanAgain;
        out.suggestScanGain[i] = advice.suggestScanGain;
    }
}

}  // namespace scanalgo
