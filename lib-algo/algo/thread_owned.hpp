// One object of type T per thread: made on the thread's first use and
// destroyed when the thread ends.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>

#include "preconditions.hpp"
#endif

namespace scanalgo {

#if defined(_WIN32)
// MinGW's emulated thread_local frees an object's storage before running its
// destructor, so on Windows each thread's object lives on the heap and a
// fiber-local storage callback ends it when the thread ends. The module stays
// loaded from then on: the callback must outlive every thread.
namespace thread_owned_detail {

template <typename T>
void NTAPI endObject(void* object) {
    delete static_cast<T*>(object);
}

template <typename T>
DWORD storageIndex() {
    static const DWORD index = [] {
        HMODULE self = nullptr;
        checkCondition(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                          reinterpret_cast<LPCWSTR>(&endObject<T>), &self) != 0,
                       "GetModuleHandleExW failed");
        const DWORD allocated = FlsAlloc(&endObject<T>);
        checkCondition(allocated != FLS_OUT_OF_INDEXES, "FlsAlloc failed");
        return allocated;
    }();
    return index;
}

}  // namespace thread_owned_detail

template <typename T>
T& threadOwned() {
    const DWORD index = thread_owned_detail::storageIndex<T>();
    auto* mine = static_cast<T*>(FlsGetValue(index));
    if (mine == nullptr) {
        auto made = std::make_unique<T>();
        checkCondition(FlsSetValue(index, made.get()) != 0, "FlsSetValue failed");
        mine = made.release();
    }
    return *mine;
}
#else
template <typename T>
T& threadOwned() {
    thread_local T mine;
    return mine;
}
#endif

}  // namespace scanalgo
