// reference-results SCANS RESULTS: the plain transcription's results of the
// scans in a file, written to another, for the Python package's differential
// tests (python/tests/results_file.py reads and writes the same layout).
//
// SCANS, little-endian: int32 N; N × 1200 float32 samples; N int32 gains,
// N int32 thresholds, N int32 targets.
// RESULTS, little-endian, each block scan by scan: display N × 250 float32;
// found N × 5 uint8; peakPos, peakStartPos, peakEndPos N × 5 int32 each;
// area N × 5 float32; then for the F and then the T advice: code N int32,
// scanAgain N uint8, suggestScanGain N int32.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "reference_analysis.hpp"

namespace {

using scanalgo::kScanSampleCount;
using scanreference::SampleVector;

static_assert(sizeof(float) == 4, "float32 files");

class Reader {
public:
    explicit Reader(const char* path) : bytes_(read(path)) {}

    template <typename Value>
    std::vector<Value> take(std::size_t count) {
        if ((bytes_.size() - used_) / sizeof(Value) < count) throw std::runtime_error("the scans file is too short");
        std::vector<Value> values(count);
        std::memcpy(values.data(), bytes_.data() + used_, count * sizeof(Value));
        used_ += count * sizeof(Value);
        return values;
    }

private:
    static std::vector<char> read(const char* path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot read ") + path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

template <typename Value>
void put(std::ofstream& out, const std::vector<Value>& values) {
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(Value)));
}

void run(const char* scansPath, const char* resultsPath) {
    Reader in(scansPath);
    const std::int32_t signedCount = in.take<std::int32_t>(1)[0];
    if (signedCount < 0) throw std::runtime_error("negative scan count");
    const auto count = static_cast<std::size_t>(signedCount);
    const std::vector<float> samples = in.take<float>(count * kScanSampleCount);
    const std::vector<std::int32_t> gain = in.take<std::int32_t>(count);
    const std::vector<std::int32_t> threshold = in.take<std::int32_t>(count);
    const std::vector<std::int32_t> target = in.take<std::int32_t>(count);

    std::vector<float> display, area;
    std::vector<std::uint8_t> found;
    std::vector<std::int32_t> peakPos, peakStartPos, peakEndPos;
    std::vector<std::int32_t> code[2], suggested[2];
    std::vector<std::uint8_t> scanAgain[2];
    for (std::size_t s = 0; s < count; ++s) {
        const SampleVector scan(samples.begin() + static_cast<std::ptrdiff_t>(s * kScanSampleCount),
                                samples.begin() + static_cast<std::ptrdiff_t>((s + 1) * kScanSampleCount));
        scanalgo::AlgoResult result;
        if (scanreference::referenceProcessScan(scan, &result) != scanalgo::kDone) throw std::runtime_error("not analysed");
        display.insert(display.end(), result.displayData.begin(), result.displayData.end());
        for (const scanalgo::PeakWindow& window : scanalgo::kPeakWindows) {
            const scanalgo::PeakResult& peak = result.*window.peak;
            found.push_back(peak.findPeak ? 1 : 0);
            peakPos.push_back(peak.peakPos);
            peakStartPos.push_back(peak.peakStartPos);
            peakEndPos.push_back(peak.peakEndPos);
            area.push_back(peak.area);
        }
        for (int variant = 0; variant < 2; ++variant) {
            scanalgo::PreProcessResult advice;
            const auto advise = variant == 0 ? scanreference::referenceFScanPreProcess
                                             : scanreference::referenceTScanPreProcess;
            code[variant].push_back(advise(scan, gain[s], threshold[s], target[s], &advice));
            scanAgain[variant].push_back(advice.scanAgain ? 1 : 0);
            suggested[variant].push_back(advice.suggestScanGain);
        }
    }

    std::ofstream out(resultsPath, std::ios::binary);
    put(out, display);
    put(out, found);
    put(out, peakPos);
    put(out, peakStartPos);
    put(out, peakEndPos);
    put(out, area);
    for (int variant = 0; variant < 2; ++variant) {
        put(out, code[variant]);
        put(out, scanAgain[variant]);
        put(out, suggested[variant]);
    }
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + resultsPath);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reference-results SCANS RESULTS\n");
        return 2;
    }
    try {
        run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "reference-results: %s\n", error.what());
        return 1;
    }
    return 0;
}
