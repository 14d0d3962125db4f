# The shared part of the Windows cross toolchain files: Debian's MinGW-w64 g++ (POSIX threads
# variant) of the target triple SCAN_CROSS_TRIPLE for processor SCAN_CROSS_PROCESSOR. Programs built
# here run under Wine, in a prefix inside the build folder. Each toolchain-<triple>.cmake sets
# these two and includes this file.
set(SCAN_CROSS_SYSTEM Windows)
set(SCAN_CROSS_REQUIRED "")
include("${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake")
set(CMAKE_C_COMPILER ${SCAN_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SCAN_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SCAN_CROSS_TRIPLE}-windres)

# 64-bit Windows promises 16-byte stack alignment only and GCC does not realign the stack for AVX
# spills: vector moves are assembled unaligned, so a 32-byte spill slot can never fault. (32-bit
# Windows promises 4 bytes; there GCC realigns each function that keeps SSE values on the stack,
# -mstackrealign being its default for that target.)
set(CMAKE_CXX_FLAGS_INIT -Wa,-muse-unaligned-vector-move)

# Executables carry their C++ runtime and threads library, so Wine needs no MinGW DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "${CMAKE_BINARY_DIR}/wine-prefix")
