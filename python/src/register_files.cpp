// The readers of stored scans (scan-files) for the cluster driver and read_scans: the caller
// moves the bytes (blocks of a file as it reads them); parsing runs here without the GIL.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <scanalgo/line_stream.hpp>
#include <scanalgo/npy_scans.hpp>
#include <scanalgo/row_index.hpp>
#include <scanalgo/scan_geometry.hpp>
#include <scanalgo/scan_text.hpp>
#include <scanalgo/text_number.hpp>

#include <pybind11/stl.h>

#include "bindings.hpp"

namespace scanbindings {
namespace {

constexpr std::size_t kSamples = scanalgo::kScanSampleCount;

std::string_view bytesOf(const py::buffer& block, py::buffer_info& info) {
    info = block.request();
    if (info.itemsize != 1 || info.ndim != 1 || (info.strides.size() == 1 && info.strides[0] != 1)) {
        throw py::type_error("a block of bytes must be a contiguous bytes-like object");
    }
    return {static_cast<const char*>(info.ptr), static_cast<std::size_t>(info.size)};
}

// Room for scans, not zeroed first (the parser writes every sample it keeps).
class ScanBuffer {
public:
    float* row(std::size_t index) { return samples_.get() + index * kSamples; }
    std::size_t rows() const { return rows_; }

    // At least `wanted` rows; growing keeps the first `kept`.
    void reserve(std::size_t wanted, std::size_t kept) {
        if (wanted <= rows_) return;
        std::unique_ptr<float[]> grown(new float[wanted * kSamples]);
        if (kept > 0) std::copy_n(samples_.get(), kept * kSamples, grown.get());
        samples_ = std::move(grown);
        rows_ = wanted;
    }

    // A float32 array of shape (rows, 1200) that takes over the buffer (copied only if it is
    // far larger than the rows, so that no array holds much more than its scans).
    py::array_t<float> release(std::size_t rows) {
        if (!samples_ || rows_ > rows + rows / 4 + 16) {
            std::unique_ptr<float[]> fitted(new float[std::max<std::size_t>(rows, 1) * kSamples]);
            if (rows > 0) std::copy_n(samples_.get(), rows * kSamples, fitted.get());
            samples_ = std::move(fitted);
        }
        float* owned = samples_.release();
        rows_ = 0;
        py::capsule free(owned, [](void* held) { delete[] static_cast<float*>(held); });
        return py::array_t<float>({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(kSamples)}, owned, free);
    }

private:
    std::unique_ptr<float[]> samples_;
    std::size_t rows_ = 0;
};


py::list failureList(const std::vector<scanfiles::LineFailure>& failures) {
    py::list list;
    for (const auto& failure : failures) list.append(py::make_tuple(failure.row, failure.line, failure.message));
    return list;
}

// Up to max_rows rows of a file of rows, from a line start (offset, line number).
class TextRows {
public:
    // expectedBytes: how much text will be fed, if known: room for the rows it can hold is
    // reserved at once (a row of 1200 numbers takes at least 2400 bytes).
    TextRows(std::uint64_t offset, std::uint64_t line, std::size_t maxRows, std::uint64_t expectedBytes)
        : stream_(offset), line_(line), maxRows_(maxRows), firstRows_(std::min<std::uint64_t>(
                                                              maxRows, std::max<std::uint64_t>(expectedBytes / (2 * kSamples) + 1, 8192))) {}

    // Takes the next block; false once max_rows rows are read (the rest need not be fed).
    bool feed(const py::buffer& block) {
        py::buffer_info info;
        const std::string_view bytes = bytesOf(block, info);
        py::gil_scoped_release unlocked;
        for (const auto& chunk : stream_.feed(bytes)) take(chunk);
        return rows_ < maxRows_;
    }

    // After the last block: (scans, failures): the rows that were read, float32 (k, 1200), and
    // (row, line, message) for each that was not; rows count from 0, failed ones included.
    py::tuple finish() {
        {
            py::gil_scoped_release unlocked;
            for (const auto& chunk : stream_.finish()) take(chunk);
            compact();
        }
        const std::size_t scans = rows_ - failures_.size();
        py::list failures = failureList(failures_);
        return py::make_tuple(samples_.release(scans), failures);
    }

private:
    void take(const scanfiles::LineChunk& chunk) {
        if (rows_ == maxRows_) return;
        if (chunk.overlong) {
            grow();
            failures_.push_back({rows_++, line_++, scanfiles::overlongLineMessage()});
            return;
        }
        std::string_view text = chunk.text;
        while (!text.empty() && rows_ < maxRows_) {
            grow();
            const std::size_t room = std::min(samples_.rows() - rows_, maxRows_ - rows_);
            std::vector<scanfiles::LineFailure> failures;
            const auto parsed = scanfiles::parseRows(text, line_, samples_.row(rows_), room, failures);
            for (auto& failure : failures) {
                failure.row += rows_;
                failures_.push_back(std::move(failure));
            }
            rows_ += parsed.rows;
            line_ = parsed.nextLine;
            text.remove_prefix(parsed.consumed);
        }
    }

    // Room for one more row at least: the expected rows at once, then twice as many as so far.
    void grow() {
        if (rows_ < samples_.rows()) return;
        samples_.reserve(std::min(maxRows_, std::max(firstRows_, 2 * rows_)), rows_);
    }

    // The failed rows' slots removed.
    void compact() {
        std::size_t kept = 0;
        std::size_t nextFailure = 0;
        for (std::size_t row = 0; row < rows_; ++row) {
            if (nextFailure < failures_.size() && failures_[nextFailure].row == row) {
                ++nextFailure;
                continue;
            }
            if (kept != row) std::copy_n(samples_.row(row), kSamples, samples_.row(kept));
            ++kept;
        }
    }

    scanfiles::LineStream stream_;
    std::uint64_t line_;
    std::size_t maxRows_;
    std::size_t firstRows_;
    std::size_t rows_ = 0;
    ScanBuffer samples_;
    std::vector<scanfiles::LineFailure> failures_;
};

// The rows of a whole file of rows: how many, and where every `every`-th starts.
class TextRowIndex {
public:
    explicit TextRowIndex(std::uint64_t every) { index_.every = every; }

    void feed(const py::buffer& block) {
        py::buffer_info info;
        const std::string_view bytes = bytesOf(block, info);
        py::gil_scoped_release unlocked;
        for (const auto& chunk : stream_.feed(bytes)) scanfiles::indexRows(index_, chunk);
    }

    // (rows, [(offset, line), ...]) once the whole file is fed.
    py::tuple finish() {
        for (const auto& chunk : stream_.finish()) scanfiles::indexRows(index_, chunk);
        py::list starts;
        for (const auto& start : index_.starts) starts.append(py::make_tuple(start.offset, start.line));
        return py::make_tuple(index_.rows, starts);
    }

private:
    scanfiles::LineStream stream_;
    scanfiles::RowIndex index_;
};

// The one scan of a scan file.
class TextScan {
public:
    TextScan() : samples_(kSamples) {}

    // False once the file has failed (the rest need not be fed).
    bool feed(const py::buffer& block) {
        py::buffer_info info;
        const std::string_view bytes = bytesOf(block, info);
        py::gil_scoped_release unlocked;
        for (const auto& chunk : stream_.feed(bytes)) take(chunk);
        return !failed_;
    }

    // (samples (1200,) float32, None), or (None, (line, message)); line 0: the file as a whole.
    py::tuple finish() {
        if (!failed_) {
            for (const auto& chunk : stream_.finish()) take(chunk);
        }
        if (!failed_) failed_ = !scanfiles::finishScanText(state_, failure_);
        if (failed_) return py::make_tuple(py::none(), py::make_tuple(failure_.line, failure_.message));
        return py::make_tuple(py::array_t<float>(static_cast<py::ssize_t>(kSamples), samples_.data()), py::none());
    }

private:
    void take(const scanfiles::LineChunk& chunk) {
        if (failed_) return;
        if (chunk.overlong) {
            failed_ = true;
            failure_ = {0, line_, scanfiles::overlongLineMessage()};
            return;
        }
        failed_ = !scanfiles::addScanLines(state_, chunk.text, line_, samples_.data(), failure_);
    }

    scanfiles::LineStream stream_;
    scanfiles::ScanText state_;
    std::uint64_t line_ = 1;
    std::vector<float> samples_;
    bool failed_ = false;
    scanfiles::LineFailure failure_;
};

// (doubles, rows, data_offset) of a .npy file from its first bytes and its size; rows is -1 for
// shape (1200,). ValueError with the reason when the file holds no scans.
py::tuple npyHeader(const py::buffer& prefix, std::uint64_t fileBytes) {
    py::buffer_info info;
    const std::string_view bytes = bytesOf(prefix, info);
    const auto read = scanfiles::readNpyHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (!read.ok) throw py::value_error(read.message);
    const std::string problem = scanfiles::npySizeProblem(read.header, fileBytes);
    if (!problem.empty()) throw py::value_error(problem);
    return py::make_tuple(read.header.doubles, read.header.rows, read.header.dataOffset);
}

py::array_t<float> npySamples(const py::buffer& raw, bool doubles) {
    py::buffer_info info;
    const std::string_view bytes = bytesOf(raw, info);
    const std::size_t rowBytes = kSamples * (doubles ? 8 : 4);
    const std::size_t rows = bytes.size() / rowBytes;
    ScanBuffer samples;
    samples.reserve(std::max<std::size_t>(rows, 1), 0);
    {
        py::gil_scoped_release unlocked;
        scanfiles::npyRowsToSamples(reinterpret_cast<const unsigned char*>(bytes.data()), rows, doubles, samples.row(0));
    }
    return samples.release(rows);
}

// float32 of plain decimal tokens, correctly rounded as the text reader reads them (±inf beyond
// the float range); ValueError names the first token that is not one.
py::array_t<float> decimalsToFloat32(const std::vector<std::string>& tokens) {
    py::array_t<float> values(static_cast<py::ssize_t>(tokens.size()));
    float* out = values.mutable_data();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (!scanfiles::readNumber(token.data(), token.data() + token.size(), out[i])) {
            throw py::value_error("'" + token.substr(0, 40) + "' is not a plain decimal number");
        }
    }
    return values;
}

}  // namespace

void registerFiles(py::module_& module) {
    module.attr("MAX_LINE_BYTES") = scanfiles::kMaxLineBytes;
    module.attr("NPY_HEADER_READ_BYTES") = scanfiles::kNpyHeaderReadBytes;
    module.attr("NO_ROWS_MESSAGE") = scanfiles::noRowsMessage();
    py::class_<TextRows>(module, "TextRows", "Up to max_rows rows of a file of rows, from a line start.")
        .def(py::init<std::uint64_t, std::uint64_t, std::size_t, std::uint64_t>(), py::arg("offset"), py::arg("line"),
             py::arg("max_rows"), py::arg("expected_bytes") = 0)
        .def("feed", &TextRows::feed, py::arg("block"))
        .def("finish", &TextRows::finish);
    py::class_<TextRowIndex>(module, "TextRowIndex", "The rows of a file of rows, and where every every-th starts.")
        .def(py::init<std::uint64_t>(), py::arg("every"))
        .def("feed", &TextRowIndex::feed, py::arg("block"))
        .def("finish", &TextRowIndex::finish);
    py::class_<TextScan>(module, "TextScan", "The one scan of a scan file.")
        .def(py::init<>())
        .def("feed", &TextScan::feed, py::arg("block"))
        .def("finish", &TextScan::finish);
    module.def("npy_header", &npyHeader, py::arg("prefix"), py::arg("file_bytes"),
               "(doubles, rows, data_offset) of a .npy file of scans; ValueError with the reason otherwise.");
    module.def("decimals_to_float32", &decimalsToFloat32, py::arg("tokens"),
               "float32 of plain decimal strings, correctly rounded (+-inf beyond the float range).");
    module.def("npy_samples", &npySamples, py::arg("raw"), py::arg("doubles"),
               "Whole rows of raw .npy values as float32 scans of shape (k, 1200).");
}

}  // namespace scanbindings
