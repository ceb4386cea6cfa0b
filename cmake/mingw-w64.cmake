# Cross-compiles the Windows build with mingw-w64 (Debian's posix-threads
# compilers). ctest runs its programs under Wine (see CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTLUME_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTLUME_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTLUME_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTLUME_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VANTLUME_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

