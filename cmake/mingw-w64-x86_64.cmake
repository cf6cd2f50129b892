# Cross-builds qvedit.exe for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests it builds run under Wine (wine, wine64), through CTest's cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QVEDIT_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model: its C++ library has std::mutex, which GoogleTest needs (GCC 12's
# win32 model has none). Its winpthread is linked in statically with the rest (-static).
find_program(CMAKE_CXX_COMPILER NAMES ${QVEDIT_MINGW_PREFIX}-g++-posix ${QVEDIT_MINGW_PREFIX}-g++
  REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${QVEDIT_MINGW_PREFIX}-gcc-posix ${QVEDIT_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${QVEDIT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QVEDIT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under Wine, through tests/support/wine_run as their emulator
# (tests/windows_tests.cmake).
