// Loads a JNI DLL as a JVM would (LoadLibrary, then its entry points by name):
// its imports resolve, its start-up code runs, and nothing else is needed.
// Takes the DLL's path and the entry points' names; fails with a message naming
// what was missing.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: windows_dll_load DLL ENTRY-POINT...\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        std::fprintf(stderr, "LoadLibrary(%s) failed: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    int missing = 0;
    for (int arg = 2; arg < argc; ++arg) {
        const char* name = argv[arg];
        if (GetProcAddress(library, name) == nullptr) {
            std::fprintf(stderr, "no entry point %s\n", name);
            ++missing;
        }
    }
    if (FreeLibrary(library) == 0) {
        std::fprintf(stderr, "FreeLibrary failed: error %lu\n", GetLastError());
        return 1;
    }
    if (missing == 0) std::printf("loaded %s: the %d entry points are there\n", argv[1], argc - 2);
    return missing == 0 ? 0 : 1;
}
