// One object of type T per thread: made on the thread's first use and
// destroyed when the thread ends.
#pragma once

#include <memory>

#include "preconditions.hpp"
#include "windows_api.hpp"

#if !defined(_WIN32)
#include <pthread.h>

#include <mutex>
#include <set>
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
// Not thread_local: a thread_local object with a destructor keeps the library
// mapped until its thread ends, so a JVM whose pool threads outlive a class
// loader would keep every copy of the library it ever loaded. Each thread's
// object is held by a pthread key instead, whose destructor ends it with the
// thread; the objects are listed, so that unloading the library (dlclose)
// frees those of the threads still running and deletes the key
// (thread_owned.cpp).
namespace thread_owned_detail {

// The objects of one type T: the key, and the objects of the running threads.
struct Storage {
    Storage(void (*endAtThreadEnd)(void*), void (*destroyObject)(void*));
    void adopt(void* object);  // the calling thread's, from now on
    void end(void* object);    // its thread has ended
    void endAll();             // at unload

    pthread_key_t key{};
    void (*destroy)(void*);
    std::mutex mutex;
    std::set<void*> live;
};

template <typename T>
void destroyObject(void* object) {
    delete static_cast<T*>(object);
}

template <typename T>
Storage& storage();

template <typename T>
void endObject(void* object) {
    storage<T>().end(object);
}

// Never destroyed: threads may still end while the process exits.
template <typename T>
Storage& storage() {
    static Storage* const instance = new Storage(&endObject<T>, &destroyObject<T>);
    return *instance;
}

}  // namespace thread_owned_detail

template <typename T>
T& threadOwned() {
    thread_owned_detail::Storage& storage = thread_owned_detail::storage<T>();
    if (void* mine = pthread_getspecific(storage.key)) return *static_cast<T*>(mine);
    auto made = std::make_unique<T>();
    storage.adopt(made.get());
    return *made.release();
}
#endif

}  // namespace scanalgo
