// The stored-scan reader alone on one thread: a CSV of 100,000 rows of assay-like scans (1200
// numbers with one decimal, "1012.3,998.7,...": 1,000 distinct rows, repeated), in memory, parsed
// into float32 scans a slice of 8,192 rows at a time as a cluster task takes them; directly by
// parseRows, and fed in blocks through the line stream as the front ends move the bytes. Bytes
// per second are the text's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <scanfiles/line_stream.hpp>
#include <scanfiles/scan_text.hpp>

namespace {

constexpr std::size_t kSamples = 1200;
constexpr std::size_t kDistinctRows = 1000;
constexpr std::size_t kRows = 100000;
constexpr std::size_t kSliceRows = 8192;

// kDistinctRows rows of assay-like scans: a baseline of 1000 counts, five bumps, noise.
const std::string& assayRows() {
    static const std::string text = [] {
        std::mt19937_64 random(5);
        std::normal_distribution<double> noise(0.0, 20.0);
        std::string rows;
        char number[32];
        for (std::size_t row = 0; row < kDistinctRows; ++row) {
            for (std::size_t i = 0; i < kSamples; ++i) {
                double value = 1000.0 + noise(random);
                for (int w = 0; w < 5; ++w) {
                    const double centre = 4.8 * 40.0 * (w + 1) + 2.3;
                    value += 400.0 * (w + 1) * std::exp(-(static_cast<double>(i) - centre) * (static_cast<double>(i) - centre) / 450.0);
                }
                std::snprintf(number, sizeof number, "%.1f", value);
                rows += number;
                rows += i + 1 < kSamples ? ',' : '\n';
            }
        }
        std::string csv;
        csv.reserve(rows.size() * (kRows / kDistinctRows));
        for (std::size_t copy = 0; copy < kRows / kDistinctRows; ++copy) csv += rows;
        return csv;
    }();
    return text;
}

void parseRowsFromMemory(benchmark::State& state) {
    const std::string& text = assayRows();
    std::vector<float> slice(kSliceRows * kSamples);
    std::vector<scanfiles::LineFailure> failures;
    for (auto _ : state) {
        std::string_view rest = text;
        std::size_t rows = 0;
        for (std::uint64_t line = 1; !rest.empty();) {
            const auto parsed = scanfiles::parseRows(rest, line, slice.data(), kSliceRows, failures);
            rows += parsed.rows;
            line = parsed.nextLine;
            rest.remove_prefix(parsed.consumed);
            benchmark::DoNotOptimize(slice.data());
        }
        if (rows != kRows || !failures.empty()) state.SkipWithError("not the rows written");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(parseRowsFromMemory)->Unit(benchmark::kMillisecond);

// Fed in blocks of 1 MiB through a line stream, as the Python side and the tool move the bytes.
void parseRowsFedInBlocks(benchmark::State& state) {
    const std::string& text = assayRows();
    std::vector<float> slice(kSliceRows * kSamples);
    std::vector<scanfiles::LineFailure> failures;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    for (auto _ : state) {
        scanfiles::LineStream stream;
        std::uint64_t line = 1;
        std::size_t rows = 0;
        auto take = [&](const std::vector<scanfiles::LineChunk>& chunks) {
            for (const auto& chunk : chunks) {
                for (std::string_view rest = chunk.text; !rest.empty();) {
                    const auto parsed = scanfiles::parseRows(rest, line, slice.data(), kSliceRows, failures);
                    rows += parsed.rows;
                    line = parsed.nextLine;
                    rest.remove_prefix(parsed.consumed);
                }
            }
        };
        for (std::size_t at = 0; at < text.size(); at += kBlock) take(stream.feed(std::string_view(text).substr(at, kBlock)));
        take(stream.finish());
        if (rows != kRows || !failures.empty()) state.SkipWithError("not the rows written");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(parseRowsFedInBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
