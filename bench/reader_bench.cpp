// The stored-scan reader alone on one thread: a CSV of 100,000 rows of assay-like scans (1200
// numbers with one decimal, "1012.3,998.7,..."), parsed from memory into float32 scans, as
// parseRows and the line stream the front ends feed give them: 1,000 distinct rows in memory,
// read 100 times into one slice of 1,000 scans. Bytes per second are the text's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "line_stream.hpp"
#include "scan_text.hpp"

namespace {

constexpr std::size_t kSamples = 1200;
constexpr std::size_t kDistinctRows = 1000;
constexpr std::size_t kPasses = 100;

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
        return rows;
    }();
    return text;
}

void parseRowsFromMemory(benchmark::State& state) {
    const std::string& text = assayRows();
    std::vector<float> scans(kDistinctRows * kSamples);
    std::vector<scanfiles::LineFailure> failures;
    for (auto _ : state) {
        for (std::size_t pass = 0; pass < kPasses; ++pass) {
            const auto parsed = scanfiles::parseRows(text, 1, scans.data(), kDistinctRows, failures);
            benchmark::DoNotOptimize(parsed.rows);
            benchmark::DoNotOptimize(scans.data());
        }
    }
    if (!failures.empty()) state.SkipWithError(failures.front().message.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPasses * text.size()));
}
BENCHMARK(parseRowsFromMemory)->Unit(benchmark::kMillisecond);

// Fed in blocks of 1 MiB through a line stream, as the Python side and the tool move the bytes.
void parseRowsFedInBlocks(benchmark::State& state) {
    const std::string& text = assayRows();
    std::vector<float> scans(kDistinctRows * kSamples);
    std::vector<scanfiles::LineFailure> failures;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    for (auto _ : state) {
        for (std::size_t pass = 0; pass < kPasses; ++pass) {
            scanfiles::LineStream stream;
            std::uint64_t line = 1;
            std::size_t rows = 0;
            auto take = [&](const std::vector<scanfiles::LineChunk>& chunks) {
                for (const auto& chunk : chunks) {
                    const auto parsed = scanfiles::parseRows(chunk.text, line, scans.data() + rows * kSamples,
                                                             kDistinctRows - rows, failures);
                    rows += parsed.rows;
                    line = parsed.nextLine;
                }
            };
            for (std::size_t at = 0; at < text.size(); at += kBlock) take(stream.feed(std::string_view(text).substr(at, kBlock)));
            take(stream.finish());
            benchmark::DoNotOptimize(rows);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPasses * text.size()));
}
BENCHMARK(parseRowsFedInBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
