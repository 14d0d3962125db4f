// The functions of <scanalgo/scanalgo.h>: each checks its arguments, refusing before it writes
// anything, then calls analyseScans or adviseScans, the operations ScanBatch's natives and the
// Python extension call.
#include <scanalgo/scanalgo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <scanalgo/bulk_analysis.hpp>

#include "output_rows.hpp"
#include "status_guard.hpp"

#if defined(_WIN32)
#define SCANALGO_EXPORTED  // exported by the module definition made from the library's export list
#else
#define SCANALGO_EXPORTED __attribute__((visibility("default")))
#endif

static_assert(SCANALGO_SAMPLES == scanalgo::kScanSampleCount, "SCANALGO_SAMPLES is kScanSampleCount");
static_assert(SCANALGO_DISPLAY_POINTS == scanalgo::kDisplayPointCount, "SCANALGO_DISPLAY_POINTS is kDisplayPointCount");
static_assert(SCANALGO_WINDOWS == scanalgo::kPeakWindowCount, "SCANALGO_WINDOWS is kPeakWindowCount");
// `found` and `scan_again` are written as the core's bool.
static_assert(sizeof(bool) == sizeof(std::uint8_t), "bool is one byte");

namespace {

using scanalgo_c::guarded;
using scanalgo_c::OutputRows;

using scanalgo::kScanSamples;
using scanalgo::kDisplayPoints;
constexpr std::size_t kWindows = scanalgo::kPeakWindowCount;
// The most scans whose samples' bytes size_t can count (on 32-bit size_t too); every other
// array is smaller.
constexpr std::size_t kMostScans = SIZE_MAX / (kScanSamples * sizeof(float));

// With an output left NULL the scans go in stretches, each into scratch rows for the NULL
// outputs: about 2 ms of work per thread and stretch, and at most this many scans at once.
constexpr std::size_t kScansPerThreadInStretch = 1024;
constexpr std::size_t kMostScansInStretch = 16384;
constexpr std::size_t kAdvicesInStretch = 4096;

bool anyNull(const scanalgo_analyses& out) {
    return out.display == nullptr || out.found == nullptr || out.peak_pos == nullptr ||
           out.peak_start_pos == nullptr || out.peak_end_pos == nullptr || out.area == nullptr;
}

bool* asBool(std::uint8_t* values) { return reinterpret_cast<bool*>(values); }

int analyse(const float* scans, std::size_t count, int threads, const scanalgo_analyses* out) {
    if (threads < 1 || count > kMostScans) return SCANALGO_ERR_INVALID_ARGUMENT;
    if (count == 0) return SCANALGO_OK;
    if (scans == nullptr || out == nullptr) return SCANALGO_ERR_INVALID_ARGUMENT;
    const auto threadCount = static_cast<unsigned>(threads);
    if (!anyNull(*out)) {
        scanalgo::analyseScans(scans, count, {out->display, asBool(out->found), out->peak_pos, out->peak_start_pos,
                                              out->peak_end_pos, out->area},
                               threadCount);
        return SCANALGO_OK;
    }
    const std::size_t stretch =
        std::min(count, std::min<std::size_t>(threadCount, kMostScansInStretch / kScansPerThreadInStretch) *
                            kScansPerThreadInStretch);
    const OutputRows<float> display(out->display, kDisplayPoints, stretch);
    const OutputRows<bool> found(asBool(out->found), kWindows, stretch);
    const OutputRows<std::int32_t> peakPos(out->peak_pos, kWindows, stretch);
    const OutputRows<std::int32_t> peakStartPos(out->peak_start_pos, kWindows, stretch);
    const OutputRows<std::int32_t> peakEndPos(out->peak_end_pos, kWindows, stretch);
    const OutputRows<float> area(out->area, kWindows, stretch);
    for (std::size_t first = 0; first < count; first += stretch) {
        scanalgo::analyseScans(scans + first * kScanSamples, std::min(stretch, count - first),
                               {display.from(first), found.from(first), peakPos.from(first),
                                peakStartPos.from(first), peakEndPos.from(first), area.from(first)},
                               threadCount);
    }
    return SCANALGO_OK;
}

int advise(scanalgo::GainVariant variant, const float* scans, std::size_t count, const std::int32_t* gain,
           const std::int32_t* threshold, const std::int32_t* target, std::uint8_t* scanAgain,
           std::int32_t* suggestGain) {
    if (count > kMostScans) return SCANALGO_ERR_INVALID_ARGUMENT;
    if (count == 0) return SCANALGO_OK;
    if (scans == nullptr || gain == nullptr || threshold == nullptr || target == nullptr) {
        return SCANALGO_ERR_INVALID_ARGUMENT;
    }
    const std::size_t stretch = std::min(count, kAdvicesInStretch);
    // The result code is kDone for every scan of SCANALGO_SAMPLES samples: kept in scratch, checked.
    const OutputRows<std::int32_t> code(nullptr, 1, stretch);
    const OutputRows<bool> again(asBool(scanAgain), 1, stretch);
    const OutputRows<std::int32_t> suggest(suggestGain, 1, stretch);
    for (std::size_t first = 0; first < count; first += stretch) {
        const std::size_t n = std::min(stretch, count - first);
        scanalgo::adviseScans(variant, scans + first * kScanSamples, n, gain + first, threshold + first, target + first,
                              {code.from(first), again.from(first), suggest.from(first)});
        const std::int32_t* codes = code.from(first);
        if (std::any_of(codes, codes + n, [](std::int32_t c) { return c != scanalgo::kDone; })) {
            return SCANALGO_ERR_INTERNAL;
        }
    }
    return SCANALGO_OK;
}

}  // namespace

extern "C" {

SCANALGO_EXPORTED const char* scanalgo_strerror(int status) {
    switch (status) {
        case SCANALGO_OK:
            return "success";
        case SCANALGO_ERR_INVALID_ARGUMENT:
            return "invalid argument: a NULL array, threads < 1, or a count too large";
        case SCANALGO_ERR_NO_MEMORY:
            return "out of memory";
        case SCANALGO_ERR_INTERNAL:
            return "internal failure of the scan analysis library";
        default:
            return "unknown status";
    }
}

SCANALGO_EXPORTED const char* scanalgo_version(void) { return SCANALGO_VERSION_TEXT; }

SCANALGO_EXPORTED int scanalgo_analyse(const float* scans, size_t count, int threads, const scanalgo_analyses* out) {
    return guarded([&] { return analyse(scans, count, threads, out); });
}

SCANALGO_EXPORTED int scanalgo_advise_f(const float* scans, size_t count, const int32_t* gain,
                                        const int32_t* threshold, const int32_t* target, uint8_t* scan_again,
                                        int32_t* suggest_gain) {
    return guarded([&] {
        return advise(scanalgo::GainVariant::F, scans, count, gain, threshold, target, scan_again, suggest_gain);
    });
}

SCANALGO_EXPORTED int scanalgo_advise_t(const float* scans, size_t count, const int32_t* gain,
                                        const int32_t* threshold, const int32_t* target, uint8_t* scan_again,
                                        int32_t* suggest_gain) {
    return guarded([&] {
        return advise(scanalgo::GainVariant::T, scans, count, gain, threshold, target, scan_again, suggest_gain);
    });
}

}  // extern "C"
