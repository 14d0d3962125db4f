// Loads the JNI DLL as a JVM would (LoadLibrary, then the three entry points by
// name): its imports resolve, its start-up code runs, and nothing else is needed.
// Takes the DLL's path; fails with a message naming what was missing.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_dll_load DLL\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        std::fprintf(stderr, "LoadLibrary(%s) failed: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    int missing = 0;
    for (const char* name : {"Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_fScanQmxOptAlgoPreProcess",
                             "Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_tScanQmxOptAlgoPreProcess",
                             "Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_algoProcess"}) {
        if (GetProcAddress(library, name) == nullptr) {
            std::fprintf(stderr, "no entry point %s\n", name);
            ++missing;
        }
    }
    if (FreeLibrary(library) == 0) {
        std::fprintf(stderr, "FreeLibrary failed: error %lu\n", GetLastError());
        return 1;
    }
    if (missing == 0) std::printf("loaded %s: the three entry points are there\n", argv[1]);
    return missing == 0 ? 0 : 1;
}
