# Cross-compiling the Windows x64 DLL and its tests with mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OSV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OSV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OSV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OSV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthreads) goes inside each
# binary, so the DLL needs nothing but Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests run under Wine with a prefix of the build tree's own. Wine names
# host files in the locale's character set: C.UTF-8 is there on every
# machine, and non-ASCII file names need UTF-8.
set(OSV_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine loader that runs the Windows tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all LANG=C.UTF-8 ${OSV_WINE})
