// The replacements the shipped Linux libraries link instead of newer glibc
// functions: the object lookup answers as glibc's own does, and destructors
// registered for thread exit (the path where glibc has no registration of its
// own) run when the thread ends, the latest first.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "glibc_wrappers.hpp"

extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result);

namespace {

int codeOfThisProgram() { return 7; }

TEST(GlibcWrappers, FindsTheObjectAndUnwindTableGlibcFinds) {
    struct Case {
        const char* what;
        void* address;
        bool hasUnwindTable;
    };
#if defined(__riscv) || defined(__arm__)
    // Debian's riscv64 and armhf libm have no unwind table (PT_GNU_EH_FRAME, on 32-bit ARM its
    // exception index PT_ARM_EXIDX): glibc finds none either.
    constexpr bool kMathLibraryHasUnwindTable = false;
#else
    constexpr bool kMathLibraryHasUnwindTable = true;
#endif
    const Case cases[] = {
        {"this program's code", reinterpret_cast<void*>(&codeOfThisProgram), true},
        {"the C library's code", reinterpret_cast<void*>(&std::free), true},
        {"the math library's code", reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)),
         kMathLibraryHasUnwindTable},
        {"the C++ runtime's code", reinterpret_cast<void*>(static_cast<void (*)(void*)>(&::operator delete)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dl_find_object glibcs{};
        dl_find_object replacements{};
        ASSERT_EQ(_dl_find_object(c.address, &glibcs), 0);
        ASSERT_EQ(__wrap__dl_find_object(c.address, &replacements), 0);
        if (c.hasUnwindTable) {
            EXPECT_NE(replacements.dlfo_eh_frame, nullptr);
        }
        EXPECT_EQ(replacements.dlfo_eh_frame, glibcs.dlfo_eh_frame);
#if DLFO_STRUCT_HAS_EH_COUNT
        EXPECT_EQ(replacements.dlfo_eh_count, glibcs.dlfo_eh_count);
#endif
        EXPECT_EQ(replacements.dlfo_map_start, glibcs.dlfo_map_start);
        EXPECT_LE(replacements.dlfo_map_start, c.address);
        EXPECT_GT(replacements.dlfo_map_end, c.address);
    }
    dl_find_object nothing{};
    int onStack = 0;
    EXPECT_EQ(_dl_find_object(&onStack, &nothing), -1);
    EXPECT_EQ(__wrap__dl_find_object(&onStack, &nothing), -1);
}

// Appends its number to `order` when it runs; the third registers a fourth.
struct Recorder {
    std::vector<int>* order;
    int number;
};
std::vector<Recorder> recorders;

void record(void* recorder) {
    const auto& r = *static_cast<Recorder*>(recorder);
    r.order->push_back(r.number);
    if (r.number == 3) scanglibc::runAtThreadExit(record, &recorders.back());
}

TEST(GlibcWrappers, ThreadExitDestructorsRunWhenTheThreadEndsLatestFirst) {
    std::vector<int> order;
    recorders = {{&order, 1}, {&order, 2}, {&order, 3}, {&order, 4}};
    bool registered = true;
    std::thread([&] {
        for (std::size_t i = 0; i < 3; ++i) registered = registered && scanglibc::runAtThreadExit(record, &recorders[i]) == 0;
        order.push_back(0);
    }).join();
    EXPECT_TRUE(registered);
    EXPECT_EQ(order, (std::vector<int>{0, 3, 4, 2, 1}));

    // Another thread's destructors are its own.
    order.clear();
    std::thread([&] { scanglibc::runAtThreadExit(record, &recorders[1]); }).join();
    EXPECT_EQ(order, (std::vector<int>{2}));
}

}  // namespace
