#include "named_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "java_bridge.hpp"
#include "result_arrays.hpp"  // copyText

namespace scanbatch {

int openNamedFile(JNIEnv* env, jbyteArray path, jbyteArray failure) {
    for (jbyteArray array : {path, failure}) {
        if (array != nullptr) continue;
        scanjni::throwNullPointerException(env, array == path ? "path is null" : "failure is null");
        throw scanjni::JavaExceptionPending{};
    }
    std::string name(static_cast<std::size_t>(env->GetArrayLength(path)), '\0');
    env->GetByteArrayRegion(path, 0, static_cast<jsize>(name.size()), reinterpret_cast<jbyte*>(name.data()));
    scanjni::checkJniCall(env, true, "GetByteArrayRegion");
    if (name.find('\0') != std::string::npos) {
        scanjni::throwIllegalArgumentException(env, "a path holds no NUL byte");
        throw scanjni::JavaExceptionPending{};
    }
#ifdef _WIN32
    const int fd = _open(name.c_str(), _O_RDONLY | _O_BINARY);
#else
    // Non-blocking so that a FIFO whose writer has gone opens (and reads to its end); a read that
    // finds no bytes (EAGAIN) is a silence.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
    if (fd < 0) copyText(env, failure, std::generic_category().message(errno));
    return fd;
}

void closeFile(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

}  // namespace scanbatch
