// The calls of the static C++ runtime and unwinder (and of the library's own
// code) that would need a glibc newer than the floor, answered with functions
// every glibc has. Each __wrap_NAME replaces NAME at link time (--wrap=NAME);
// SCAN_OLD_GLIBC(NAME) binds a call to NAME's first version on this
// architecture, which newer glibc keeps for old programs.
#include "glibc_wrappers.hpp"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// The architecture's first glibc version ("GLIBC_2.2.5" on x86-64), from the table of
// cmake/Platforms.cmake.
#ifndef SCAN_GLIBC_FIRST_VERSION
#error "SCAN_GLIBC_FIRST_VERSION is not defined: compile this file through scan_glibc_wrappers()"
#endif

// scan_old_NAME is NAME at SCAN_GLIBC_FIRST_VERSION.
#define SCAN_OLD_GLIBC(name) __asm__(".symver scan_old_" #name ", " #name "@" SCAN_GLIBC_FIRST_VERSION)

extern "C" {
int scan_old_pthread_once(pthread_once_t* once, void (*init)());
int scan_old_pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
int scan_old___pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
void* scan_old_pthread_getspecific(pthread_key_t key);
int scan_old_pthread_setspecific(pthread_key_t key, const void* value);
int scan_old_pthread_key_delete(pthread_key_t key);
int scan_old_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument);
int scan_old_pthread_join(pthread_t thread, void** result);
int scan_old_pthread_detach(pthread_t thread);
void* scan_old_dlsym(void* handle, const char* name);
}
SCAN_OLD_GLIBC(pthread_once);
SCAN_OLD_GLIBC(pthread_key_create);
SCAN_OLD_GLIBC(__pthread_key_create);
SCAN_OLD_GLIBC(pthread_getspecific);
SCAN_OLD_GLIBC(pthread_setspecific);
SCAN_OLD_GLIBC(pthread_key_delete);
SCAN_OLD_GLIBC(pthread_create);
SCAN_OLD_GLIBC(pthread_join);
SCAN_OLD_GLIBC(pthread_detach);
SCAN_OLD_GLIBC(dlsym);

// glibc 2.32 and later tell whether the process has only ever had one thread,
// and the C++ runtime then skips atomic reference counts. Here it always
// reads "maybe more than one", which is always correct.
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}

// The functions glibc 2.34 moved into libc under a new version: the same
// functions at their first version (in libpthread or libdl before 2.34).
extern "C" {
__attribute__((visibility("hidden"))) int __wrap_pthread_once(pthread_once_t* once, void (*init)()) {
    return scan_old_pthread_once(once, init);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    return scan_old_pthread_key_create(key, destructor);
}
__attribute__((visibility("hidden"))) int __wrap___pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    return scan_old___pthread_key_create(key, destructor);
}
__attribute__((visibility("hidden"))) void* __wrap_pthread_getspecific(pthread_key_t key) {
    return scan_old_pthread_getspecific(key);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_setspecific(pthread_key_t key, const void* value) {
    return scan_old_pthread_setspecific(key, value);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_key_delete(pthread_key_t key) {
    return scan_old_pthread_key_delete(key);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                                                void* (*start)(void*), void* argument) {
    return scan_old_pthread_create(thread, attributes, start, argument);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_join(pthread_t thread, void** result) {
    return scan_old_pthread_join(thread, result);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_detach(pthread_t thread) {
    return scan_old_pthread_detach(thread);
}
}

namespace scanglibc {
namespace {

// The destructors still to run for one thread, the latest registered first.
struct PendingDestructor {
    ThreadExitDestructor destructor;
    void* object;
    PendingDestructor* next;
};

pthread_key_t pendingKey;
pthread_once_t pendingKeyOnce = PTHREAD_ONCE_INIT;

void setPending(PendingDestructor* first) {
    // Cannot fail: the thread has stored a value for the key before, so glibc has room for it.
    if (scan_old_pthread_setspecific(pendingKey, first) != 0) std::abort();
}

// As glibc runs them: one registered while they run goes first in the list, and runs next.
void runCallingThreadsPending() {
    while (auto* const pending = static_cast<PendingDestructor*>(scan_old_pthread_getspecific(pendingKey))) {
        setPending(pending->next);
        pending->destructor(pending->object);
        delete pending;
    }
}

// The key's destructor: the thread ends, and its value has been cleared.
void runPending(void* first) {
    setPending(static_cast<PendingDestructor*>(first));
    runCallingThreadsPending();
}

void createPendingKey() {
    if (scan_old_pthread_key_create(&pendingKey, runPending) != 0) std::abort();
    // Threads end through the key's destructor; the thread that calls exit() here.
    if (std::atexit(runCallingThreadsPending) != 0) std::abort();
}

}  // namespace

int runAtThreadExit(ThreadExitDestructor destructor, void* object) {
    scan_old_pthread_once(&pendingKeyOnce, createPendingKey);
    auto* const first = static_cast<PendingDestructor*>(scan_old_pthread_getspecific(pendingKey));
    auto* const pending = new (std::nothrow) PendingDestructor{destructor, object, first};
    if (pending == nullptr) return -1;
    if (scan_old_pthread_setspecific(pendingKey, pending) != 0) {
        delete pending;
        return -1;
    }
    return 0;
}

}  // namespace scanglibc

// Destructors of thread_local objects: glibc's own registration where it has
// one (2.18 and later, which also keeps the library loaded while any are
// pending), else runAtThreadExit.
extern "C" __attribute__((visibility("hidden"))) int __wrap___cxa_thread_atexit_impl(
    scanglibc::ThreadExitDestructor destructor, void* object, void* library) {
    using Registration = int (*)(scanglibc::ThreadExitDestructor, void*, void*);
    static const auto glibcs = reinterpret_cast<Registration>(scan_old_dlsym(RTLD_DEFAULT, "__cxa_thread_atexit_impl"));
    if (glibcs != nullptr) return glibcs(destructor, object, library);
    return scanglibc::runAtThreadExit(destructor, object);
}

namespace {

struct ObjectSearch {
    std::uintptr_t address;
    dl_find_object* found;
};

int findObjectHolding(dl_phdr_info* object, std::size_t, void* data) {
    auto* const search = static_cast<ObjectSearch*>(data);
    std::uintptr_t start = UINTPTR_MAX;
    std::uintptr_t end = 0;
    bool holds = false;
    void* unwindTable = nullptr;
    std::uintptr_t unwindTableBytes = 0;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        const std::uintptr_t from = object->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD) {
            const std::uintptr_t to = from + segment.p_memsz;
            if (from < start) start = from;
            if (to > end) end = to;
            if (search->address >= from && search->address < to) holds = true;
        } else if (segment.p_type == DLFO_EH_SEGMENT_TYPE) {
            unwindTable = reinterpret_cast<void*>(from);
            unwindTableBytes = segment.p_memsz;
        }
    }
    if (!holds) return 0;
    dl_find_object& found = *search->found;
    found.dlfo_flags = 0;
    found.dlfo_map_start = reinterpret_cast<void*>(start);
    found.dlfo_map_end = reinterpret_cast<void*>(end);
    found.dlfo_link_map = nullptr;  // no way to it from dl_iterate_phdr; the unwinder reads only the table
    found.dlfo_eh_frame = unwindTable;
#if DLFO_STRUCT_HAS_EH_COUNT
    // ARM's exception index table (PT_ARM_EXIDX), whose entries are two words each, as glibc counts them.
    found.dlfo_eh_count = static_cast<int>(unwindTableBytes / 8);
#else
    static_cast<void>(unwindTableBytes);
#endif
    return 1;
}

}  // namespace

#if DLFO_STRUCT_HAS_EH_DBASE
#error "this architecture's dl_find_object has fields the replacement does not fill"
#endif

// glibc 2.35's lock-free lookup of the object holding a code address, which the
// unwinder asks for each frame: here through dl_iterate_phdr (every glibc),
// as the unwinder did before 2.35. 0 when found, -1 when no object holds it.
extern "C" __attribute__((visibility("hidden"))) int __wrap__dl_find_object(void* address, dl_find_object* result) {
    ObjectSearch search{reinterpret_cast<std::uintptr_t>(address), result};
    return dl_iterate_phdr(findObjectHolding, &search) != 0 ? 0 : -1;
}
