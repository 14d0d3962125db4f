// Every C entry point runs its work through guarded(): no C++ exception leaves the library, each
// becomes the status the header names for it.
#pragma once

#include <new>

#include <scanalgo/scanalgo.h>

namespace scanalgo_c {

template <typename Work>
int guarded(Work&& work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return SCANALGO_ERR_NO_MEMORY;
    } catch (...) {
        return SCANALGO_ERR_INTERNAL;
    }
}

}  // namespace scanalgo_c
