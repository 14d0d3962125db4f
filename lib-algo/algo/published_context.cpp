// The published context without a contended lock: each thread flips its own
// slot's published context, and stores its slot as the latest.
#include "published_context.hpp"

#include <atomic>
#include <mutex>
#include <utility>

#include "exactness.hpp"
#include "preconditions.hpp"
#include "thread_owned.hpp"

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

// A thread's own contexts, and what its end does with the published one.
struct ThreadSlot {
    ContextSlot slot;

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

ContextSlot& threadSlot() { return threadOwned<ThreadSlot>().slot; }

}  // namespace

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
