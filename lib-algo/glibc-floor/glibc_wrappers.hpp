// What a shipped Linux library calls instead of the C library functions that
// are newer than the oldest glibc it loads on (cmake/GlibcFloor.cmake links
// each one in with --wrap). The C++ and unwinder runtimes inside the library
// were built against a newer glibc; these keep their calls to what every glibc
// since the architecture's first one has, bound to that first version.
#pragma once

namespace scanglibc {

using ThreadExitDestructor = void (*)(void*);

// Runs destructor(object) when the calling thread ends (at exit() for the
// thread that calls exit), the latest registered first: what a thread_local
// with a destructor needs where glibc has no __cxa_thread_atexit_impl (before
// 2.18). Returns 0, or -1 without memory for the entry.
int runAtThreadExit(ThreadExitDestructor destructor, void* object);

}  // namespace scanglibc
