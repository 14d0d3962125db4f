// The thread-owned objects' storage on POSIX systems, and its end when the
// library is unloaded.
#include "thread_owned.hpp"

#include "exactness.hpp"

#if !defined(_WIN32)
#include <atomic>
#include <cstdlib>
#include <vector>

namespace scanalgo {
namespace thread_owned_detail {
namespace {

struct Storages {
    std::mutex mutex;
    std::vector<Storage*> all;
};

Storages& storages() {
    static Storages* const instance = new Storages;
    return *instance;
}

// Set by an exit handler. Exit handlers run before the library's destructor
// functions at exit, and after them when the library is unloaded (dlclose):
// so the destructor below knows which of the two it is.
std::atomic<bool> exiting{false};

__attribute__((constructor)) void watchForExit() {
    std::atexit([] { exiting = true; });
}

// Unloaded: no call of this copy of the library runs or can follow, so the
// objects of the threads still running are freed, and the keys deleted so that
// no thread's end calls into unmapped code. At exit other threads may still be
// using their objects: they stay.
__attribute__((destructor)) void endAllAtUnload() {
    if (exiting) return;
    Storages& shared = storages();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    for (Storage* storage : shared.all) storage->endAll();
}

}  // namespace

Storage::Storage(void (*endAtThreadEnd)(void*), void (*destroyObject)(void*)) : destroy(destroyObject) {
    checkCondition(pthread_key_create(&key, endAtThreadEnd) == 0, "pthread_key_create failed");
    Storages& shared = storages();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.all.push_back(this);
}

void Storage::adopt(void* object) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        live.insert(object);
    }
    if (pthread_setspecific(key, object) != 0) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            live.erase(object);
        }
        checkCondition(false, "pthread_setspecific failed");
    }
}

void Storage::end(void* object) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        live.erase(object);
    }
    destroy(object);
}

void Storage::endAll() {
    pthread_key_delete(key);
    const std::lock_guard<std::mutex> lock(mutex);
    for (void* object : live) destroy(object);
    live.clear();
}

}  // namespace thread_owned_detail
}  // namespace scanalgo
#endif
