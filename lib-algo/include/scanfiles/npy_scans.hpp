// NumPy .npy files of scans: the magic string \x93NUMPY, a format version (1.0, 2.0 or 3.0), the
// header length, a header that is a Python dict literal (descr, fortran_order, shape), then the
// raw values. Taken: little-endian float32 or float64 ('<f4', '<f8'), C order, shape (1200,) for
// one scan or (N, 1200) for N. Values are read row block by row block, on any host byte order;
// float64 becomes float32 by rounding to nearest, as Java's (float) cast does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace scanfiles {

inline constexpr std::size_t kNpyMaxHeaderBytes = std::size_t{1} << 20;
// The most bytes readNpyHeader looks at: the magic, version and length, and the longest header.
inline constexpr std::size_t kNpyHeaderReadBytes = 12 + kNpyMaxHeaderBytes;

struct NpyHeader {
    bool doubles = false;           // '<f8', else '<f4'
    std::int64_t rows = -1;         // scans, or -1 for the one scan of shape (1200,)
    std::uint64_t dataOffset = 0;   // where the values start
};

struct NpyHeaderRead {
    bool ok = false;
    NpyHeader header;
    std::string message;            // why the file is refused, when not ok
};

// The header from the file's first bytes: min(file size, kNpyHeaderReadBytes) of them.
NpyHeaderRead readNpyHeader(const unsigned char* prefix, std::size_t size);

std::uint64_t npyScans(const NpyHeader& header);      // 1 for shape (1200,)
std::size_t npyScanBytes(const NpyHeader& header);
// "shape (N, 1200) of '<f4' values"
std::string npyLayout(const NpyHeader& header);

// Why a file of `fileBytes` bytes with this header gives no scans (cut short, too long, empty),
// or "" when it holds them all.
std::string npySizeProblem(const NpyHeader& header, std::uint64_t fileBytes);

// `rows` scans of raw values (npyScanBytes each) into out[1200 k ...].
void npyRowsToSamples(const unsigned char* raw, std::size_t rows, bool doubles, float* out);

}  // namespace scanfiles
