// The readers of stored scans (scan-files) for the cluster driver and read_scans: files of rows
// and .npy files are read here from an open descriptor through the row pipeline; the sizing of
// files and scan files get the blocks from the caller. Parsing runs without the GIL.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <scanalgo/bulk_analysis.hpp>
#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/line_stream.hpp>
#include <scanfiles/npy_scans.hpp>
#include <scanfiles/row_index.hpp>
#include <scanfiles/row_pipeline.hpp>
#include <scanfiles/scan_file_reader.hpp>
#include <scanfiles/scan_text.hpp>
#include <scanfiles/text_number.hpp>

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

// Room for scans, not zeroed first (the parser writes every sample it keeps). realloc, so that
// growing and the final fitting move pages rather than copy them where the C library can.
class ScanBuffer {
public:
    ScanBuffer() = default;
    ScanBuffer(const ScanBuffer&) = delete;
    ScanBuffer& operator=(const ScanBuffer&) = delete;
    ~ScanBuffer() { std::free(samples_); }

    float* row(std::size_t index) { return samples_ + index * kSamples; }
    std::size_t rows() const { return rows_; }

    // At least `wanted` rows, the first ones kept.
    void reserve(std::size_t wanted) {
        if (wanted <= rows_) return;
        resize(wanted);
    }

    // A float32 array of shape (rows, 1200) that takes over the buffer, fitted to its rows.
    py::array_t<float> release(std::size_t rows) {
        resize(std::max<std::size_t>(rows, 1));
        float* owned = samples_;
        samples_ = nullptr;
        rows_ = 0;
        py::capsule free(owned, [](void* held) { std::free(held); });
        return py::array_t<float>({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(kSamples)}, owned, free);
    }

private:
    void resize(std::size_t rows) {
        if (rows > std::numeric_limits<std::size_t>::max() / (kSamples * sizeof(float))) throw std::bad_alloc();
        void* grown = std::realloc(samples_, rows * kSamples * sizeof(float));
        if (grown == nullptr) throw std::bad_alloc();
        samples_ = static_cast<float*>(grown);
        rows_ = rows;
    }

    float* samples_ = nullptr;
    std::size_t rows_ = 0;
};

py::list failureList(const std::vector<scanfiles::LineFailure>& failures) {
    py::list list;
    for (const auto& failure : failures) list.append(py::make_tuple(failure.row, failure.line, failure.message));
    return list;
}

// The pipeline's options for a front end: threads (None: the usable CPUs), at most max_rows slots.
scanfiles::PipelineOptions pipelineOptions(const py::object& threads, std::uint64_t maxRows) {
    scanfiles::PipelineOptions options;
    if (!threads.is_none()) {
        const long count = threads.cast<long>();
        if (count < 1) throw py::value_error("threads must be at least 1, or None for the usable CPUs");
        options.threads = static_cast<unsigned>(std::min<long>(count, 256));
    } else {
        options.threads = scanalgo::usableThreadCount();
    }
    options.maxRows = maxRows;
    return options;
}

// What the batches of a reading add up to: the good scans packed, the failures in order.
struct Gathered {
    ScanBuffer samples;
    std::size_t scans = 0;
    std::vector<scanfiles::LineFailure> failures;
    bool interrupted = false;
    bool direct = false;  // the parsing threads write the scans into `samples`

    // Room for `rows` scans, written straight there by the parsing threads: all the input can hold.
    void writeDirectly(std::size_t rows, scanfiles::PipelineOptions& options) {
        samples.reserve(std::max<std::size_t>(rows, 1));
        options.output = samples.row(0);
        options.outputScans = rows;
        direct = true;
    }

    // Each batch appended; the reading stops on a pending signal such as Ctrl-C (checked after each
    // batch and while waiting for one).
    scanfiles::BatchSink sink() {
        return [this](scanfiles::RowBatch& batch) {
            if (!direct) {
                if (scans + batch.scans > samples.rows()) samples.reserve(std::max(scans + batch.scans, 2 * samples.rows()));
                std::memcpy(samples.row(scans), batch.scan(0), batch.scans * kSamples * sizeof(float));
            }
            scans += batch.scans;
            for (auto& failure : batch.failures) failures.push_back(std::move(failure));
            return carryOn();
        };
    }

    // Whether no signal is pending; with one, its exception is set and the reading stops.
    bool carryOn() {
        py::gil_scoped_acquire locked;
        interrupted = PyErr_CheckSignals() != 0;
        return !interrupted;
    }
};

// Runs read(source of fd, gathered) without the GIL: a failed read raises OSError with its errno,
// a signal its exception, once the threads have stopped.
template <class Read>
void gather(int fd, Gathered& gathered, const Read& read) {
    int error = 0;
    try {
        py::gil_scoped_release unlocked;
        scanfiles::raisePipeBuffer(fd);
        read(scanfiles::descriptorBytes(fd), gathered);
    } catch (const std::system_error& failure) {
        error = failure.code().value();
    }
    if (gathered.interrupted) throw py::error_already_set();
    if (error != 0) {
        errno = error;
        PyErr_SetFromErrno(PyExc_OSError);
        throw py::error_already_set();
    }
}

// Up to max_rows rows of a file of rows from a line start (offset, line number), read from the
// open descriptor fd (at offsets if it is a regular file, else from its position as a stream):
// (scans float32 (k, 1200), [(row, line, message), …]); rows count from 0, failed ones included.
py::tuple readTextRows(int fd, std::uint64_t offset, std::uint64_t line, std::uint64_t maxRows, const py::object& threads) {
    scanfiles::PipelineOptions options = pipelineOptions(threads, maxRows);
    Gathered gathered;
    gather(fd, gathered, [&](const scanfiles::ByteSource& source, Gathered& into) {
        // Room for every good row the file can hold, at once (a good row takes at least 2399
        // bytes); only the pages written are used, and the rest goes when the array is fitted.
        if (source.readAt) {
            const std::uint64_t bytes = source.size > offset ? source.size - offset : 0;
            into.writeDirectly(static_cast<std::size_t>(std::min<std::uint64_t>(maxRows, bytes / (2 * kSamples - 1) + 1)), options);
        }
        options.carryOn = [&into] { return into.carryOn(); };
        scanfiles::readTextRows(source, offset, line, options, into.sink());
    });
    py::list failed = failureList(gathered.failures);
    return py::make_tuple(gathered.samples.release(gathered.scans), failed);
}

// Rows first_row … first_row + count - 1 of a .npy file (its header's doubles and data_offset)
// from the regular file open as fd; fewer when the file ends before them.
py::array_t<float> readNpyRows(int fd, bool doubles, std::uint64_t dataOffset, std::uint64_t firstRow,
                               std::uint64_t count, const py::object& threads) {
    scanfiles::PipelineOptions options = pipelineOptions(threads, count);
    scanfiles::NpyHeader header;
    header.doubles = doubles;
    header.rows = static_cast<std::int64_t>(std::min<std::uint64_t>(firstRow + count, std::numeric_limits<std::int64_t>::max()));
    header.dataOffset = dataOffset;
    Gathered gathered;
    gather(fd, gathered, [&](const scanfiles::ByteSource& source, Gathered& into) {
        if (!source.readAt) throw std::invalid_argument("a .npy file is read from a regular file");
        const std::uint64_t rowBytes = scanfiles::npyScanBytes(header);
        const std::uint64_t start = dataOffset + firstRow * rowBytes;
        into.writeDirectly(static_cast<std::size_t>(std::min(count, source.size > start ? (source.size - start) / rowBytes : 0)), options);
        options.carryOn = [&into] { return into.carryOn(); };
        scanfiles::readNpyRows(source, header, firstRow, count, options, into.sink());
    });
    return gathered.samples.release(gathered.scans);
}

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
    // False once the file has failed (the rest need not be fed).
    bool feed(const py::buffer& block) {
        py::buffer_info info;
        const std::string_view bytes = bytesOf(block, info);
        py::gil_scoped_release unlocked;
        return reader_.feed(bytes);
    }

    // (samples (1200,) float32, None), or (None, (line, message)); line 0: the file as a whole.
    py::tuple finish() {
        if (!reader_.finish()) return py::make_tuple(py::none(), py::make_tuple(reader_.failure().line, reader_.failure().message));
        return py::make_tuple(py::array_t<float>(static_cast<py::ssize_t>(kSamples), reader_.samples()), py::none());
    }

private:
    scanfiles::ScanFileReader reader_;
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
    module.def("read_text_rows", &readTextRows, py::arg("fd"), py::arg("offset"), py::arg("line"), py::arg("max_rows"),
               py::arg("threads") = py::none(),
               "(scans, [(row, line, message), ...]): up to max_rows rows of a file of rows from a line start, read on threads.");
    module.def("read_npy_rows", &readNpyRows, py::arg("fd"), py::arg("doubles"), py::arg("data_offset"), py::arg("first_row"),
               py::arg("count"), py::arg("threads") = py::none(),
               "Rows first_row ... of a .npy file as float32 scans of shape (k, 1200), read on threads.");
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
}

}  // namespace scanbindings
