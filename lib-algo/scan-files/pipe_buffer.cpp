#include <scanfiles/row_pipeline.hpp>

#include "../algo/exactness.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#endif

namespace scanfiles {

// A file of its own: fcntl has a newer symbol version on 32-bit Linux than the JNI libraries may
// use, and they read pipes without it.
void raisePipeBuffer(int fd) {
#if defined(F_SETPIPE_SZ)
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)fd;
#endif
}

}  // namespace scanfiles
