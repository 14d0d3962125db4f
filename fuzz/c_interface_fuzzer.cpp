// The C library's scanalgo_analyse and scanalgo_advise_f/_t with random counts, thread numbers
// and NULL patterns: a valid call gives processScan's and fScanPreProcess's bits in the outputs it
// was given; a refused one returns SCANALGO_ERR_INVALID_ARGUMENT; neither writes anywhere else.
// Input: uint8 scan count (% 6), uint8 NULL pattern (bits 0-5: the outputs given; 6: scans NULL;
// 7: out NULL), uint8 (bit 0: a count beyond what size_t counts bytes of), the threads
// (takeArgument), then per scan a block of samples and its gain, threshold and target.
#include <scanalgo/scanalgo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.hpp"
#include "scan_test_support.hpp"

using namespace scanalgo;

namespace {

constexpr std::size_t kSamples = static_cast<std::size_t>(kScanSampleCount);
constexpr std::size_t kPoints = static_cast<std::size_t>(kDisplayPointCount);
constexpr std::uint8_t kUnwritten = 0xa5;

template <typename Value>
std::vector<Value> unwritten(std::size_t count) {
    Value value;
    std::memset(&value, kUnwritten, sizeof value);
    return std::vector<Value>(count, value);
}

template <typename Value>
bool untouched(const std::vector<Value>& values) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    for (std::size_t i = 0; i < values.size() * sizeof(Value); ++i) {
        if (bytes[i] != kUnwritten) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scanfuzz::Input in(data, size);
    const std::size_t count = in.take<std::uint8_t>() % 6u;
    const std::uint8_t pattern = in.take<std::uint8_t>();
    const bool tooMany = (in.take<std::uint8_t>() & 1u) != 0;
    const std::int32_t threads = in.takeArgument();
    std::vector<float> scans;
    std::vector<std::int32_t> gain, threshold, target;
    for (std::size_t i = 0; i < count; ++i) {
        const SampleVector scan = scanfuzz::readSamples(in, kSamples);
        scans.insert(scans.end(), scan.begin(), scan.end());
        gain.push_back(in.takeArgument());
        threshold.push_back(in.takeArgument());
        target.push_back(in.takeArgument());
    }

    auto display = unwritten<float>(count * kPoints);
    auto found = unwritten<std::uint8_t>(count * kPeakWindowCount);
    auto peakPos = unwritten<std::int32_t>(count * kPeakWindowCount);
    auto peakStart = unwritten<std::int32_t>(count * kPeakWindowCount);
    auto peakEnd = unwritten<std::int32_t>(count * kPeakWindowCount);
    auto area = unwritten<float>(count * kPeakWindowCount);
    const auto given = [&](unsigned bit, auto& values) { return (pattern >> bit & 1u) != 0 ? values.data() : nullptr; };
    const scanalgo_analyses out{given(0, display), given(1, found), given(2, peakPos),
                                given(3, peakStart), given(4, peakEnd), given(5, area)};
    const bool scansNull = (pattern & 0x40u) != 0 || count == 0;
    const bool outNull = (pattern & 0x80u) != 0;
    const std::size_t passedCount = tooMany ? SIZE_MAX / (kSamples * sizeof(float)) + 1 + count : count;
    const int status =
        scanalgo_analyse(scansNull ? nullptr : scans.data(), passedCount, threads, outNull ? nullptr : &out);

    const bool refused = threads < 1 || tooMany || (passedCount > 0 && (scansNull || outNull));
    FUZZ_CHECK(status == (refused ? SCANALGO_ERR_INVALID_ARGUMENT : SCANALGO_OK));
    const bool written = !refused && !outNull;
    FUZZ_CHECK(written || (untouched(display) && untouched(found) && untouched(peakPos) && untouched(peakStart) &&
                           untouched(peakEnd) && untouched(area)));
    if (written) {
        FUZZ_CHECK(out.display != nullptr || untouched(display));
        FUZZ_CHECK(out.found != nullptr || untouched(found));
        FUZZ_CHECK(out.peak_pos != nullptr || untouched(peakPos));
        FUZZ_CHECK(out.peak_start_pos != nullptr || untouched(peakStart));
        FUZZ_CHECK(out.peak_end_pos != nullptr || untouched(peakEnd));
        FUZZ_CHECK(out.area != nullptr || untouched(area));
        for (std::size_t i = 0; i < count; ++i) {
            AlgoResult expected;
            FUZZ_CHECK(processScan(SampleVector(scans.begin() + i * kSamples, scans.begin() + (i + 1) * kSamples),
                                   &expected) == kDone);
            if (out.display != nullptr) {
                const SampleVector row(display.begin() + i * kPoints, display.begin() + (i + 1) * kPoints);
                FUZZ_CHECK(scantest::sameBits(row, expected.displayData));
            }
            for (std::size_t w = 0; w < kPeakWindowCount; ++w) {
                const PeakResult& peak = expected.*kPeakWindows[w].peak;
                const std::size_t cell = i * kPeakWindowCount + w;
                FUZZ_CHECK(out.found == nullptr || found[cell] == (peak.findPeak ? 1 : 0));
                FUZZ_CHECK(out.peak_pos == nullptr || peakPos[cell] == peak.peakPos);
                FUZZ_CHECK(out.peak_start_pos == nullptr || peakStart[cell] == peak.peakStartPos);
                FUZZ_CHECK(out.peak_end_pos == nullptr || peakEnd[cell] == peak.peakEndPos);
                FUZZ_CHECK(out.area == nullptr || scantest::sameBits(area[cell], peak.area));
            }
        }
    }

    // Gain advice: any gain, threshold and target; the same NULL pattern on the outputs.
    auto scanAgain = unwritten<std::uint8_t>(count);
    auto suggestGain = unwritten<std::int32_t>(count);
    const int advised = scanalgo_advise_f(scansNull ? nullptr : scans.data(), tooMany ? passedCount : count,
                                          gain.data(), threshold.data(), target.data(), given(0, scanAgain),
                                          given(1, suggestGain));
    const bool adviceRefused = tooMany || (count > 0 && scansNull);
    FUZZ_CHECK(advised == (adviceRefused ? SCANALGO_ERR_INVALID_ARGUMENT : SCANALGO_OK));
    for (std::size_t i = 0; i < count; ++i) {
        PreProcessResult expected;
        FUZZ_CHECK(fScanPreProcess(SampleVector(scans.begin() + i * kSamples, scans.begin() + (i + 1) * kSamples),
                                   gain[i], threshold[i], target[i], &expected) == kDone);
        const bool againWritten = !adviceRefused && (pattern & 1u) != 0;
        const bool gainWritten = !adviceRefused && (pattern & 2u) != 0;
        FUZZ_CHECK(againWritten ? scanAgain[i] == (expected.scanAgain ? 1 : 0) : scanAgain[i] == kUnwritten);
        FUZZ_CHECK(gainWritten ? suggestGain[i] == expected.suggestScanGain : suggestGain[i] == unwritten<std::int32_t>(1)[0]);
    }
    return 0;
}
