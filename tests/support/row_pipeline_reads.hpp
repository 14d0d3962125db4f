// Text read through the row pipeline from memory, as a file read at offsets or as a stream
// delivered in blocks of a given size; the outcomes in row order, checked to come in order.
// Shared by the reader's tests and its fuzzer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <scanfiles/row_pipeline.hpp>

namespace scantest {

struct RowOutcome {
    bool scan = false;
    std::uint64_t line = 0;
    std::string message;
    std::vector<std::uint32_t> bits;
};

// streamBlock 0: read at offsets; else a stream that gives at most streamBlock bytes a read.
inline scanfiles::ByteSource memoryBytes(const std::string& text, std::size_t streamBlock) {
    scanfiles::ByteSource source;
    if (streamBlock == 0) {
        source.size = text.size();
        source.readAt = [&text](std::uint64_t offset, char* out, std::size_t n) -> std::size_t {
            if (offset >= text.size()) return 0;
            const std::size_t got = std::min<std::size_t>(n, text.size() - static_cast<std::size_t>(offset));
            std::memcpy(out, text.data() + offset, got);
            return got;
        };
    } else {
        auto at = std::make_shared<std::size_t>(0);
        source.readNext = [&text, at, streamBlock](char* out, std::size_t n, bool& ended) {
            const std::size_t got = std::min({n, streamBlock, text.size() - *at});
            std::memcpy(out, text.data() + *at, got);
            *at += got;
            ended = got == 0;
            return got;
        };
    }
    return source;
}

struct PipelineRun {
    unsigned threads = 1;
    std::size_t chunkBytes = 1 << 20;
    std::size_t streamBlock = 0;
    std::uint64_t offset = 0;
    std::uint64_t firstLine = 1;
    std::uint64_t maxRows = std::numeric_limits<std::uint64_t>::max();
    bool scanLines = false;  // a scan's outcome then has its line
};

inline void checkInOrder(bool holds, const char* what) {
    if (!holds) throw std::logic_error(what);
}

inline std::vector<RowOutcome> pipelineRows(const std::string& text, const PipelineRun& run) {
    scanfiles::PipelineOptions options;
    options.threads = run.threads;
    options.chunkBytes = run.chunkBytes;
    options.maxRows = run.maxRows;
    options.scanLines = run.scanLines;
    std::vector<RowOutcome> outcomes;
    scanfiles::readTextRows(memoryBytes(text, run.streamBlock), run.offset, run.firstLine, options,
                            [&](scanfiles::RowBatch& batch) {
        checkInOrder(batch.firstRow == outcomes.size(), "a batch out of order");
        checkInOrder(batch.scans + batch.failures.size() == batch.rows, "a batch's counts disagree");
        checkInOrder(batch.lines.size() == (run.scanLines ? batch.scans : 0), "a batch's lines disagree");
        std::size_t failure = 0;
        std::size_t scan = 0;
        for (std::uint64_t row = batch.firstRow; row < batch.firstRow + batch.rows; ++row) {
            RowOutcome outcome;
            if (failure < batch.failures.size() && batch.failures[failure].row == row) {
                outcome.line = batch.failures[failure].line;
                outcome.message = batch.failures[failure++].message;
            } else {
                outcome.scan = true;
                if (run.scanLines) outcome.line = batch.lines[scan];
                outcome.bits.resize(1200);
                std::memcpy(outcome.bits.data(), batch.scan(scan++), 1200 * sizeof(float));
            }
            outcomes.push_back(std::move(outcome));
        }
        checkInOrder(failure == batch.failures.size(), "a failure outside its batch");
        return true;
    });
    return outcomes;
}

}  // namespace scantest
