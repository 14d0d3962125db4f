// The row pipeline on the case corpus (tests/formats/): files of rows on 1, 2, 3 and 8 threads,
// cut into chunks that split lines, numbers, CRLFs and the BOM, read at offsets and as streams;
// .npy files in blocks of rows; slices from a row start, the hook on the parsing threads, and
// how a reading stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "corpus_checks.hpp"
#include "row_pipeline_reads.hpp"
#include <scanfiles/row_index.hpp>
#include <scanfiles/row_pipeline.hpp>

namespace {

// Slow builds (sanitizers, valgrind, emulated platforms) try fewer thread counts.
#ifdef SCAN_REDUCED_TEST_LOAD
const std::vector<unsigned> kThreads = {1, 3};
#else
const std::vector<unsigned> kThreads = {1, 2, 3, 8};
#endif

using scantest::ExpectedOutcome;
using scantest::FormatCase;

std::vector<ExpectedOutcome> asExpected(const std::vector<scantest::RowOutcome>& read) {
    std::vector<ExpectedOutcome> outcomes;
    for (const auto& row : read) outcomes.push_back({row.scan, row.bits, row.line, row.message});
    // A front end's message for a file without rows.
    if (outcomes.empty()) outcomes.push_back(scantest::failed(0, scanfiles::noRowsMessage()));
    return outcomes;
}

// A .npy file through readNpyFile, at offsets (streamBlock 0) or as a stream in blocks of
// streamBlock bytes: its scans (each with its row number checked) and its refusal.
std::vector<ExpectedOutcome> npyThroughPipeline(const std::string& input, unsigned threads, std::size_t rowsPerChunk,
                                                std::size_t streamBlock) {
    scanfiles::PipelineOptions options;
    options.threads = threads;
    options.npyRowsPerChunk = rowsPerChunk;
    options.scanLines = true;
    const bool oneScan = input.find("'shape': (1200,)") != std::string::npos;
    std::vector<ExpectedOutcome> outcomes;
    scanfiles::readNpyFile(scantest::memoryBytes(input, streamBlock), options, [&](scanfiles::RowBatch& batch) {
        EXPECT_EQ(batch.firstRow, outcomes.size());
        for (const scanfiles::LineFailure& failure : batch.failures) outcomes.push_back(scantest::failed(failure.line, failure.message));
        EXPECT_EQ(batch.lines.size(), batch.scans);
        for (std::size_t i = 0; i < batch.scans; ++i) {
            EXPECT_EQ(batch.lines[i], oneScan ? 0 : batch.firstRow + i + 1);
            outcomes.push_back(scantest::scanned(batch.scan(i)));
        }
        return true;
    });
    return outcomes;
}

// What a stream of the case's bytes gives: as the case says, but where a file is refused for its
// size alone, a stream gives the whole rows it holds first (its size is known at its end).
std::vector<ExpectedOutcome> npyStreamExpected(const FormatCase& found) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(found.input.data());
    const auto read = scanfiles::readNpyHeader(bytes, std::min(found.input.size(), scanfiles::kNpyHeaderReadBytes));
    if (!read.ok) return found.expected;
    const std::string problem = scanfiles::npySizeProblem(read.header, found.input.size());
    if (problem.empty()) return found.expected;
    const std::size_t rowBytes = scanfiles::npyScanBytes(read.header);
    const std::uint64_t whole = std::min<std::uint64_t>(scanfiles::npyScans(read.header),
                                                        (found.input.size() - read.header.dataOffset) / rowBytes);
    std::vector<ExpectedOutcome> outcomes;
    std::vector<float> samples(1200);
    for (std::uint64_t row = 0; row < whole; ++row) {
        scanfiles::npyRowsToSamples(bytes + read.header.dataOffset + row * rowBytes, 1, read.header.doubles, samples.data());
        outcomes.push_back(scantest::scanned(samples.data()));
    }
    outcomes.push_back(scantest::failed(0, problem));
    return outcomes;
}

class PipelineCorpus : public testing::TestWithParam<std::string> {};

TEST_P(PipelineCorpus, readsAsTheCaseSaysOnAnyThreadsAndChunks) {
    const FormatCase found = scantest::readFormatCase(SCAN_FORMAT_CASES, GetParam());
    ASSERT_NE(found.mode, "scan");
    for (const unsigned threads : kThreads) {
        if (found.mode == "npy") {
            for (const std::size_t rows : {std::size_t{1}, std::size_t{2}, std::size_t{256}}) {
                for (const std::size_t streamBlock : {std::size_t{0}, std::size_t{7}, std::size_t{1} << 20}) {
                    scantest::expectSame(streamBlock == 0 ? found.expected : npyStreamExpected(found),
                                         npyThroughPipeline(found.input, threads, rows, streamBlock),
                                         std::to_string(threads) + " threads, " + std::to_string(rows) +
                                             " rows a chunk, stream blocks of " + std::to_string(streamBlock));
                }
            }
            continue;
        }
        // Chunks of 1, 2 and 3 bytes cut inside every BOM, CRLF and number; 4093 inside lines.
        std::vector<std::size_t> chunks = {found.input.size() + 1, 65537};
        if (found.input.size() < 100000) chunks.insert(chunks.end(), {1, 2, 3, 4093});
        for (const std::size_t chunk : chunks) {
            for (const std::size_t streamBlock : {std::size_t{0}, std::size_t{7}, std::size_t{1} << 20}) {
                if (streamBlock == 7 && found.input.size() >= 100000) continue;
                scantest::PipelineRun run;
                run.threads = threads;
                run.chunkBytes = chunk;
                run.streamBlock = streamBlock;
                const std::string how = std::to_string(threads) + " threads, chunks of " + std::to_string(chunk) +
                                        (streamBlock == 0 ? ", at offsets" : ", a stream in blocks of " + std::to_string(streamBlock));
                scantest::expectSame(found.expected, asExpected(scantest::pipelineRows(found.input, run)), how);
            }
        }
    }
}

// The files of rows and .npy files; a scan file is one scan, read whole.
std::vector<std::string> pipelineCaseNames() {
    std::vector<std::string> names;
    for (const std::string& name : scantest::caseNames()) {
        if (name.rfind("scan-", 0) != 0) names.push_back(name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineCorpus, testing::ValuesIn(pipelineCaseNames()), scantest::caseTestName);

std::string rowOf(int value, const char* separator) {
    std::string row;
    for (int i = 0; i < 1200; ++i) row += std::to_string(value) + "." + std::to_string(i % 10) + (i + 1 < 1200 ? separator : "");
    return row;
}

// Rows between blank lines, comments, bad rows and every line end, after a BOM.
std::string mixedRows(int count) {
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\n\n# a comment\n", "\r\r\n", "\nx\n", "\r\n1 2\r\n"};
    std::string text = "\xEF\xBB\xBF";
    for (int row = 0; row < count; ++row) text += rowOf(row, row % 2 ? " " : ",") + ends[static_cast<std::size_t>(row) % ends.size()];
    return text;
}

TEST(RowPipeline, anyCutGivesWhatTheLineStreamGives) {
    // The line stream's cut (a stream read whole, in one chunk) against byte ranges and stream
    // chunks that split every line end, number and the BOM: chunks of a few bytes on a short text.
    // Stream blocks of 1 byte hand a line ending at \r and an empty line after it over apart.
    // Every scan's line is kept too.
    struct Cut {
        std::string text;
        std::vector<std::size_t> chunks;
        std::vector<std::size_t> streamBlocks;
    };
    const std::vector<Cut> cuts = {
        {mixedRows(3) + "1,,2\r\n\r1 2\r\n\n3\r\r\n\n\r" + rowOf(3, " "), {1, 2, 3, 5, 200}, {0, 1, 7}},
        {mixedRows(8) + "1,,2\n" + rowOf(3, " "), {4093, 9601}, {0, 7}},
    };
    for (const Cut& cut : cuts) {
        scantest::PipelineRun whole;
        whole.streamBlock = 1 << 20;
        whole.chunkBytes = cut.text.size() + 1;
        whole.scanLines = true;
        const auto expected = scantest::pipelineRows(cut.text, whole);
        ASSERT_GE(expected.size(), 6u);
        for (std::uint64_t row = 0; row < 3; ++row) EXPECT_EQ(expected[row].line, row + 1) << "the line after the BOM";
        for (const unsigned threads : kThreads) {
            for (const std::size_t chunk : cut.chunks) {
                for (const std::size_t streamBlock : cut.streamBlocks) {
                    scantest::PipelineRun run;
                    run.threads = threads;
                    run.chunkBytes = chunk;
                    run.streamBlock = streamBlock;
                    run.scanLines = true;
                    const auto read = scantest::pipelineRows(cut.text, run);
                    const std::string how = std::to_string(threads) + " threads, chunks of " + std::to_string(chunk) +
                                            ", stream blocks " + std::to_string(streamBlock);
                    ASSERT_EQ(read.size(), expected.size()) << how;
                    for (std::size_t row = 0; row < read.size(); ++row) {
                        EXPECT_EQ(read[row].line, expected[row].line) << how << ", row " << row;
                        EXPECT_EQ(read[row].message, expected[row].message) << how << ", row " << row;
                        EXPECT_TRUE(read[row].bits == expected[row].bits) << how << ", row " << row;
                    }
                }
            }
        }
    }
}

TEST(RowPipeline, aSliceFromARowStartGivesWhatAReadFromTheTopGives) {
    const std::string text = mixedRows(40);
    const auto all = scantest::pipelineRows(text, {});
    scanfiles::RowIndex index;
    index.every = 7;
    scanfiles::LineStream stream;
    for (const auto& chunk : stream.feed(text)) scanfiles::indexRows(index, chunk);
    for (const auto& chunk : stream.finish()) scanfiles::indexRows(index, chunk);
    ASSERT_EQ(index.rows, all.size());
    for (std::size_t k = 0; k < index.starts.size(); ++k) {
        for (const unsigned threads : {1u, 3u}) {
            scantest::PipelineRun run;
            run.threads = threads;
            run.chunkBytes = 5000;
            run.offset = index.starts[k].offset;
            run.firstLine = index.starts[k].line;
            run.maxRows = 7;
            const auto slice = scantest::pipelineRows(text, run);
            ASSERT_EQ(slice.size(), std::min<std::size_t>(7, all.size() - 7 * k)) << "slice " << k;
            for (std::size_t row = 0; row < slice.size(); ++row) {
                EXPECT_EQ(slice[row].line, all[7 * k + row].line) << "slice " << k << ", row " << row;
                EXPECT_EQ(slice[row].message, all[7 * k + row].message) << "slice " << k << ", row " << row;
                EXPECT_TRUE(slice[row].bits == all[7 * k + row].bits) << "slice " << k << ", row " << row;
            }
        }
    }
}

TEST(RowPipeline, anOutputGetsTheScansTheBatchesWouldHold) {
    const std::string text = mixedRows(40);
    const auto all = scantest::pipelineRows(text, {});
    std::vector<std::vector<std::uint32_t>> good;
    for (const auto& row : all) {
        if (row.scan) good.push_back(row.bits);
    }
    // Room for all, for fewer than there are (the rest dropped), and a cut at maxRows.
    for (const std::uint64_t room : {std::uint64_t{100}, std::uint64_t{9}}) {
        for (const std::uint64_t maxRows : {std::uint64_t{1000}, std::uint64_t{17}}) {
            std::vector<float> output(static_cast<std::size_t>(room) * 1200, -1.0f);
            scanfiles::PipelineOptions options;
            options.threads = 3;
            options.chunkBytes = 7000;
            options.maxRows = maxRows;
            options.output = output.data();
            options.outputScans = room;
            std::uint64_t scans = 0;
            scanfiles::readTextRows(scantest::memoryBytes(text, 0), 0, 1, options, [&](scanfiles::RowBatch& batch) {
                EXPECT_EQ(batch.firstScan, scans);
                scans += batch.scans;
                return true;
            });
            const std::string how = "room " + std::to_string(room) + ", max rows " + std::to_string(maxRows);
            ASSERT_LE(scans, good.size()) << how;
            for (std::uint64_t i = 0; i < std::min(scans, room); ++i) {
                EXPECT_TRUE(scantest::bitsOf(output.data() + i * 1200) == good[static_cast<std::size_t>(i)]) << how << ", scan " << i;
            }
        }
    }
}

TEST(RowPipeline, theHookRunsOnTheParsingThreadsWithTheFinalNumbers) {
    const std::string text = mixedRows(60);
    scanfiles::PipelineOptions options;
    options.threads = 4;
    options.chunkBytes = 20000;
    std::mutex seenMutex;
    std::vector<std::thread::id> hookThreads;
    std::vector<std::vector<scanfiles::LineFailure>> inHook;
    options.work = [&](scanfiles::RowBatch& batch) {
        const std::lock_guard<std::mutex> lock(seenMutex);
        hookThreads.push_back(std::this_thread::get_id());
        inHook.push_back(batch.failures);
    };
    std::vector<scanfiles::LineFailure> delivered;
    scanfiles::readTextRows(scantest::memoryBytes(text, 0), 0, 1, options, [&](scanfiles::RowBatch& batch) {
        delivered.insert(delivered.end(), batch.failures.begin(), batch.failures.end());
        return true;
    });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> hooked;
    for (const auto& failures : inHook) {
        for (const auto& failure : failures) hooked.emplace_back(failure.row, failure.line);
    }
    std::sort(hooked.begin(), hooked.end());
    ASSERT_EQ(hooked.size(), delivered.size());
    ASSERT_FALSE(delivered.empty());
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(hooked[i], std::make_pair(std::uint64_t{delivered[i].row}, std::uint64_t{delivered[i].line}));
    }
    for (const auto id : hookThreads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(RowPipeline, anEndlessStreamStopsWhenTheSinkOrCarryOnSaysSo) {
    // An endless line of digits: one over-long slot, then nothing more ever; and a stream that
    // stays silent, as a FIFO kept open. The reading thread stops though neither ends.
    scanfiles::ByteSource endless;
    endless.readNext = [](char* out, std::size_t n, bool&) -> std::size_t {
        std::memset(out, '7', n);
        return n;
    };
    scanfiles::ByteSource silent;
    silent.readNext = [](char*, std::size_t, bool&) -> std::size_t {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    };
    struct Case {
        const char* name;
        const scanfiles::ByteSource* source;
        bool sinkStops;
        std::size_t failures;
    };
    for (const Case& c : {Case{"endless, the sink", &endless, true, 1}, Case{"endless, carryOn", &endless, false, 1},
                          Case{"silent, carryOn", &silent, false, 0}}) {
        std::vector<scanfiles::LineFailure> failures;
        int checks = 0;
        scanfiles::PipelineOptions options;
        options.threads = 2;
        options.carryOn = [&] { return ++checks < 3; };
        const auto read = scanfiles::readTextRows(*c.source, 0, 1, options, [&](scanfiles::RowBatch& batch) {
            failures.insert(failures.end(), batch.failures.begin(), batch.failures.end());
            return !c.sinkStops;
        });
        EXPECT_TRUE(read.stopped) << c.name;
        ASSERT_EQ(failures.size(), c.failures) << c.name;
        if (c.failures == 1) {
            EXPECT_EQ(failures[0].line, 1u) << c.name;
            EXPECT_EQ(failures[0].message, scanfiles::overlongLineMessage()) << c.name;
        }
    }
}

TEST(RowPipeline, aSilentStreamsWholeLinesComeOutWhileItStaysOpen) {
    // Each part is given, then silence until the sink has had a batch of it (a FIFO whose writer
    // waits for the results): the rows come out before the stream goes on, numbered as a read of
    // the whole text numbers them, the \r\n cut between the parts one line end.
    const std::vector<std::string> parts = {rowOf(1, ",") + "\n" + rowOf(2, ",") + "\r", "\n" + rowOf(3, ",") + "\n"};
    std::atomic<std::size_t> batches{0};
    std::vector<std::size_t> batchesWhenGiven;
    std::size_t part = 0;
    int silences = 0;
    scanfiles::ByteSource source;
    source.readNext = [&](char* out, std::size_t n, bool& ended) -> std::size_t {
        // Silent for good without the fix: given on after 5,000 silences all the same.
        if (part > 0 && batches.load() < part && ++silences < 5000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        }
        if (part == parts.size()) {
            ended = true;
            return 0;
        }
        batchesWhenGiven.push_back(batches.load());
        const std::size_t got = std::min(n, parts[part].size());
        std::memcpy(out, parts[part].data(), got);
        ++part;
        return got;
    };
    scanfiles::PipelineOptions options;
    options.threads = 2;
    options.scanLines = true;
    std::vector<std::uint64_t> lines;
    scanfiles::readTextRows(source, 0, 1, options, [&](scanfiles::RowBatch& batch) {
        EXPECT_TRUE(batch.failures.empty());
        lines.insert(lines.end(), batch.lines.begin(), batch.lines.end());
        ++batches;
        return true;
    });
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(batchesWhenGiven, (std::vector<std::size_t>{0, 1}));
}

TEST(RowPipeline, aFailedReadOrHookIsRethrownAfterTheBatchesBeforeIt) {
    const std::string text = mixedRows(30);
    struct Case {
        const char* name;
        bool failRead;
    };
    for (const Case& c : {Case{"read", true}, Case{"hook", false}}) {
        scanfiles::ByteSource source = scantest::memoryBytes(text, 0);
        auto readAt = source.readAt;
        const std::uint64_t failAt = text.size() / 2;
        scanfiles::PipelineOptions options;
        options.threads = 3;
        options.chunkBytes = 10000;
        if (c.failRead) {
            source.readAt = [readAt, failAt](std::uint64_t offset, char* out, std::size_t n) {
                if (offset >= failAt) throw std::system_error(EIO, std::generic_category(), "read");
                return readAt(offset, out, n);
            };
        } else {
            options.work = [](scanfiles::RowBatch& batch) {
                if (batch.firstRow > 10) throw std::runtime_error("hook");
            };
        }
        std::uint64_t rows = 0;
        bool ordered = true;
        EXPECT_ANY_THROW(scanfiles::readTextRows(source, 0, 1, options, [&](scanfiles::RowBatch& batch) {
            ordered = ordered && batch.firstRow == rows;
            rows += batch.rows;
            return true;
        })) << c.name;
        EXPECT_TRUE(ordered) << c.name;
        EXPECT_LT(rows, 30u) << c.name;
    }
}

TEST(RowPipeline, anNpyFileCutShortAfterItWasSizedEndsWithTheLastWholeRow) {
    const std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (10, 1200), }";
    std::string header = std::string("\x93NUMPY\x01\x00", 8);
    header += static_cast<char>(dict.size() + 1);
    header += '\0';
    header += dict + "\n";
    const auto read = scanfiles::readNpyHeader(reinterpret_cast<const unsigned char*>(header.data()), header.size());
    ASSERT_TRUE(read.ok) << read.message;
    const std::string cut = header + std::string(4 * 4800 + 100, '\0');
    scanfiles::PipelineOptions options;
    options.threads = 3;
    options.npyRowsPerChunk = 3;
    std::uint64_t rows = 0;
    const auto done = scanfiles::readNpyRows(scantest::memoryBytes(cut, 0), read.header, 0, 10, options,
                                             [&](scanfiles::RowBatch& batch) {
                                                 rows += batch.rows;
                                                 return true;
                                             });
    EXPECT_EQ(rows, 4u);
    EXPECT_EQ(done.rows, 4u);
    // A whole file that said it held 10 rows when it was sized: the 4 rows, then what it holds.
    scanfiles::ByteSource sized = scantest::memoryBytes(cut, 0);
    sized.size = header.size() + 10 * 4800;
    std::vector<std::string> messages;
    rows = 0;
    scanfiles::readNpyFile(sized, options, [&](scanfiles::RowBatch& batch) {
        EXPECT_EQ(batch.firstRow, rows);
        rows += batch.rows;
        for (const auto& failure : batch.failures) messages.push_back(failure.message);
        return true;
    });
    EXPECT_EQ(rows, 5u);
    EXPECT_EQ(messages, std::vector<std::string>{scanfiles::npySizeProblem(read.header, cut.size())});
}

TEST(RowPipeline, anNpyStreamStopsWhenCarryOnSaysSoInItsHeaderRowsOrRest) {
    // A header and 300 rows given in part, then silence for good: read until carryOn says stop,
    // within the header's bytes (a stream's first MB), the rows, or the bytes after them.
    const std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (300, 1200), }";
    const std::string header = std::string("\x93NUMPY\x01\x00", 8) + static_cast<char>(dict.size() + 1) + '\0' + dict + "\n";
    const std::string bytes = header + std::string(300 * 4800 + 5, '\0');
    for (const std::size_t rows : {std::size_t{0}, std::size_t{250}, std::size_t{300}}) {
        const std::size_t given = rows == 0 ? 20 : header.size() + rows * 4800 + (rows == 300 ? 5 : 0);
        auto at = std::make_shared<std::size_t>(0);
        scanfiles::ByteSource silent;
        silent.readNext = [&bytes, at, given](char* out, std::size_t n, bool&) {
            const std::size_t got = std::min(n, given - std::min(given, *at));
            std::memcpy(out, bytes.data() + *at, got);
            *at += got;
            if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return got;
        };
        scanfiles::PipelineOptions options;
        options.threads = 2;
        int asked = 0;
        options.carryOn = [&] { return ++asked < 5; };
        std::uint64_t read = 0;
        const auto done = scanfiles::readNpyFile(silent, options, [&](scanfiles::RowBatch& batch) {
            EXPECT_TRUE(batch.failures.empty());
            read += batch.rows;
            return true;
        });
        EXPECT_TRUE(done.stopped) << rows;
        EXPECT_EQ(read, rows);
    }
}

TEST(RowPipeline, refusesSourcesAndOptionsItCannotUse) {
    const scanfiles::BatchSink sink = [](scanfiles::RowBatch&) { return true; };
    scanfiles::PipelineOptions noChunk;
    noChunk.chunkBytes = 0;
    EXPECT_THROW(scanfiles::readTextRows(scantest::memoryBytes("1\n", 0), 0, 1, noChunk, sink), std::invalid_argument);
    EXPECT_THROW(scanfiles::readTextRows({}, 0, 1, {}, sink), std::invalid_argument);
    EXPECT_THROW(scanfiles::readNpyRows({}, {}, 0, 1, {}, sink), std::invalid_argument);
    EXPECT_THROW(scanfiles::readNpyRows(scantest::memoryBytes("", 1), {}, 1, 1, {}, sink), std::invalid_argument);
}

}  // namespace
