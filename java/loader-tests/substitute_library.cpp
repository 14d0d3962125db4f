// Another user's library in the tests of the loader's extraction folder: it only says, on standard
// error, that it was loaded, which must never happen.
#include <unistd.h>

namespace {

__attribute__((constructor)) void announce() {
    static const char message[] = "SUBSTITUTED LIBRARY RAN\n";
    if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
        _exit(97);
    }
}

}  // namespace
