#include <scanfiles/row_pipeline.hpp>

#include "../algo/exactness.hpp"

#include <cerrno>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace scanfiles {

namespace {

[[noreturn]] void failedRead(int error) { throw std::system_error(error, std::generic_category(), "read"); }

}  // namespace

#if defined(_WIN32)

ByteSource descriptorBytes(int fd) {
    ByteSource source;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    LARGE_INTEGER size{};
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) &&
        size.QuadPart > 0) {
        source.size = static_cast<std::uint64_t>(size.QuadPart);
        source.readAt = [handle](std::uint64_t offset, char* out, std::size_t n) {
            std::size_t done = 0;
            while (done < n) {
                OVERLAPPED at{};
                at.Offset = static_cast<DWORD>(offset + done);
                at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
                const DWORD wanted = static_cast<DWORD>(n - done < (1u << 30) ? n - done : (1u << 30));
                DWORD got = 0;
                if (!ReadFile(handle, out + done, wanted, &got, &at)) {
                    if (GetLastError() == ERROR_HANDLE_EOF) break;
                    failedRead(EIO);
                }
                if (got == 0) break;
                done += got;
            }
            return done;
        };
        return source;
    }
    source.readNext = [fd](char* out, std::size_t n, bool& ended) -> std::size_t {
        const int got = _read(fd, out, static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30)));
        if (got < 0) failedRead(errno);
        ended = got == 0;
        return static_cast<std::size_t>(got);
    };
    return source;
}

#else

ByteSource descriptorBytes(int fd) {
    ByteSource source;
    // Whatever can seek to an end past 0 is read at offsets; pipes cannot, and the files of /proc
    // and devices such as /dev/zero report 0, so they are read as streams. (lseek rather than
    // fstat: fstat has a newer symbol version than the shipped libraries may use.)
    const off_t position = lseek(fd, 0, SEEK_CUR);
    const off_t end = position < 0 ? -1 : lseek(fd, 0, SEEK_END);
    if (position >= 0 && lseek(fd, position, SEEK_SET) < 0) failedRead(errno);
    if (end > 0) {
        source.size = static_cast<std::uint64_t>(end);
        source.readAt = [fd](std::uint64_t offset, char* out, std::size_t n) {
            std::size_t done = 0;
            while (done < n) {
                const ssize_t got = pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) failedRead(errno);
                if (got == 0) break;
                done += static_cast<std::size_t>(got);
            }
            return done;
        };
        return source;
    }
    source.readNext = [fd](char* out, std::size_t n, bool& ended) -> std::size_t {
        // A tenth of a second at most, so that the reading can stop while a stream stays silent.
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR) failedRead(errno);
        if (polled <= 0) return 0;
        const ssize_t got = read(fd, out, n);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
        if (got < 0) failedRead(errno);
        ended = got == 0;
        return static_cast<std::size_t>(got);
    };
    return source;
}

#endif

}  // namespace scanfiles
