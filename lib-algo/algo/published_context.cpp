// The published context without a contended lock: each thread flips its own
// slot's published context, and stores its slot as the latest.
#include "published_context.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include "exactness.hpp"
#include "preconditions.hpp"
#include "windows_api.hpp"

namespace scanalgo {
namespace {

// A thread's two contexts, used in turn: readers may copy the published one,
// while the thread analyses into the other and then, under `mutex`, makes that
// one the published. Only its own thread and the rare reader take `mutex`, so
// publishing costs no contended lock and no reference counts.
struct ContextSlot {
    std::mutex mutex;
    AnalysisContext contexts[2];
    std::size_t published = 0;  // meaningful once the slot has been the latest; changed by its thread alone
};

// Where the context of the latest analysis is: the slot whose thread stored
// itself into `latest` last. Readers, and threads that end, hold
// `readersMutex`, so no slot is destroyed while a reader copies from it; a
// thread that ends while its slot is the latest hands its context to `retired`.
// Never destroyed, so that threads still running while the process exits can
// use it.
struct Publication {
    std::atomic<ContextSlot*> latest{nullptr};  // null before the first analysis
    std::mutex readersMutex;
    ContextSlot retired;
};

Publication& publication() {
    static Publication* const instance = new Publication;
    return *instance;
}

// A thread's own state: its contexts, and the storage its callers keep.
struct ThreadSlot {
    ContextSlot slot;
    ScanCallStorage calls;

    // Made here, where a failure can still reach the caller, so that the
    // destructor below never allocates.
    ThreadSlot() { publication(); }

    ~ThreadSlot() {
        Publication& shared = publication();
        const std::lock_guard<std::mutex> readers(shared.readersMutex);
        ContextSlot* mine = &slot;
        if (shared.latest.load() != mine) return;
        // Only this thread stores its own slot and only ending threads store
        // `retired`, which therefore is not the latest now: no one reads it.
        shared.retired.contexts[0] = std::move(slot.contexts[slot.published]);
        shared.retired.published = 0;
        shared.latest.compare_exchange_strong(mine, &shared.retired);  // fails if another thread published since
    }
};

#if defined(_WIN32)
// MinGW's emulated thread_local frees an object's storage before running its
// destructor, so on Windows each thread's slot lives on the heap and a
// fiber-local storage callback ends it when the thread ends. The module stays
// loaded from then on: the callback must outlive every thread.
void NTAPI endThreadSlot(void* slot) { delete static_cast<ThreadSlot*>(slot); }

DWORD threadSlotIndex() {
    static const DWORD index = [] {
        HMODULE self = nullptr;
        checkCondition(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                          reinterpret_cast<LPCWSTR>(&endThreadSlot), &self) != 0,
                       "GetModuleHandleExW failed");
        const DWORD allocated = FlsAlloc(endThreadSlot);
        checkCondition(allocated != FLS_OUT_OF_INDEXES, "FlsAlloc failed");
        return allocated;
    }();
    return index;
}

ThreadSlot& thisThreadSlot() {
    const DWORD index = threadSlotIndex();
    auto* mine = static_cast<ThreadSlot*>(FlsGetValue(index));
    if (mine == nullptr) {
        auto made = std::make_unique<ThreadSlot>();
        checkCondition(FlsSetValue(index, made.get()) != 0, "FlsSetValue failed");
        mine = made.release();
    }
    return *mine;
}
#else
// Each thread's slot, in a key whose destructor ends it when the thread ends.
// Not thread_local: a thread_local object with a destructor keeps the library
// mapped until its thread ends, so a JVM whose pool threads outlive a class
// loader would keep every copy of the library it ever loaded. The slots are
// listed, so that unloading frees those of the threads still running.
struct ThreadSlots {
    pthread_key_t key{};
    std::mutex mutex;
    std::set<ThreadSlot*> live;
};

void endThreadSlot(void* slot);

ThreadSlots& threadSlots() {
    static ThreadSlots* const slots = [] {
        auto made = std::make_unique<ThreadSlots>();
        checkCondition(pthread_key_create(&made->key, endThreadSlot) == 0, "pthread_key_create failed");
        return made.release();
    }();
    return *slots;
}

void endThreadSlot(void* slot) {
    ThreadSlots& slots = threadSlots();
    {
        const std::lock_guard<std::mutex> lock(slots.mutex);
        slots.live.erase(static_cast<ThreadSlot*>(slot));
    }
    delete static_cast<ThreadSlot*>(slot);
}

ThreadSlot& thisThreadSlot() {
    ThreadSlots& slots = threadSlots();
    auto* mine = static_cast<ThreadSlot*>(pthread_getspecific(slots.key));
    if (mine == nullptr) {
        auto made = std::make_unique<ThreadSlot>();
        {
            const std::lock_guard<std::mutex> lock(slots.mutex);
            slots.live.insert(made.get());
        }
        if (pthread_setspecific(slots.key, made.get()) != 0) {
            const std::lock_guard<std::mutex> lock(slots.mutex);
            slots.live.erase(made.get());
            checkCondition(false, "pthread_setspecific failed");
        }
        mine = made.release();
    }
    return *mine;
}

// Set by an exit handler, which at exit runs before the library's destructors
// and at dlclose after them.
std::atomic<bool> exiting{false};

__attribute__((constructor)) void watchForExit() {
    std::atexit([] { exiting = true; });
}

// Unloading (dlclose, once a JVM has collected the class loader): no call of
// this copy can run or follow, so the slots of the threads still running are
// freed and the key deleted, and no thread's end calls into unmapped code. At
// exit other threads may still analyse: their slots stay.
__attribute__((destructor)) void endThreadSlotsAtUnload() {
    if (exiting) return;
    ThreadSlots& slots = threadSlots();
    pthread_key_delete(slots.key);
    const std::lock_guard<std::mutex> lock(slots.mutex);
    for (ThreadSlot* slot : slots.live) delete slot;
    slots.live.clear();
    for (AnalysisContext& context : publication().retired.contexts) context = AnalysisContext{};
}
#endif

ContextSlot& threadSlot() { return thisThreadSlot().slot; }

}  // namespace

ScanCallStorage& threadScanCallStorage() { return thisThreadSlot().calls; }

AnalysisContext& threadWorkingContext() {
    ContextSlot& slot = threadSlot();
    return slot.contexts[1 - slot.published];
}

void publishThreadWorkingContext() {
    ContextSlot& slot = threadSlot();
    {
        const std::lock_guard<std::mutex> lock(slot.mutex);
        slot.published = 1 - slot.published;
    }
    // A release store, no fence: a reader that loads the slot (acquire) and
    // then takes its lock sees the flip made before it.
    publication().latest.store(&slot, std::memory_order_release);
}

AnalysisContext& getAnalysisContext(AnalysisContext& out) {
    Publication& shared = publication();
    const std::lock_guard<std::mutex> readers(shared.readersMutex);
    ContextSlot* const latest = shared.latest.load(std::memory_order_acquire);
    if (latest == nullptr) {
        out = AnalysisContext{};
        return out;
    }
    const std::lock_guard<std::mutex> lock(latest->mutex);
    out = latest->contexts[latest->published];
    return out;
}

}  // namespace scanalgo
