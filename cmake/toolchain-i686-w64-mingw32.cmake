# 32-bit Windows (PE32) build: the one that ships. Its tests run in the emulated 32-bit bed
# (scripts/i386bed).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
