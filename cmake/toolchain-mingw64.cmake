# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix-threads compilers, so std::thread
# and std::mutex work). scripts/test-windows.sh installs the compilers and builds the static
# libraries below; by hand:
#   cmake -S . -B build-mingw -G Ninja --toolchain cmake/toolchain-mingw64.cmake
#   cmake --build build-mingw && ctest --test-dir build-mingw    (tests run under wine64)
# cmake/toolchain-mingw32.cmake sets TALLOWMERE_MINGW_ARCH to i686 for the 32-bit build.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT DEFINED TALLOWMERE_MINGW_ARCH)
    set(TALLOWMERE_MINGW_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${TALLOWMERE_MINGW_ARCH})
set(TALLOWMERE_MINGW_TRIPLE ${TALLOWMERE_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${TALLOWMERE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLOWMERE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLOWMERE_MINGW_TRIPLE}-windres)

# libpng, cJSON and GoogleTest built from Debian's sources (scripts/mingw-deps.sh), kept outside
# the tree so every worktree and build folder of the machine shares one copy.
if(DEFINED ENV{TALLOWMERE_MINGW_CACHE})
    set(_tallowmere_mingw_cache "$ENV{TALLOWMERE_MINGW_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_tallowmere_mingw_cache "$ENV{XDG_CACHE_HOME}/tallowmere-mingw")
else()
    set(_tallowmere_mingw_cache "$ENV{HOME}/.cache/tallowmere-mingw")
endif()
if(TALLOWMERE_MINGW_ARCH STREQUAL "x86_64")
    set(TALLOWMERE_MINGW_PREFIX "${_tallowmere_mingw_cache}/prefix")
else()
    set(TALLOWMERE_MINGW_PREFIX "${_tallowmere_mingw_cache}/prefix-${TALLOWMERE_MINGW_ARCH}")
endif()

# The MinGW sysroot holds the runtime and Debian's libz-mingw-w64-dev.
set(CMAKE_FIND_ROOT_PATH /usr/${TALLOWMERE_MINGW_TRIPLE} ${TALLOWMERE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the binaries must need nothing but system DLLs.
set(ZLIB_USE_STATIC_LIBS ON)

# Link libgcc, libstdc++ and winpthread statically into every executable and DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test discovery and ctest run the executables under wine; the wrapper judges gtest runs by
# their result lines. The wine prefix lives in the build folder unless WINEPREFIX is set.
get_filename_component(_tallowmere_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" ABSOLUTE)
if(TALLOWMERE_MINGW_ARCH STREQUAL "x86_64")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${_tallowmere_wine_run};${CMAKE_BINARY_DIR}/wine-prefix")
else()
    # 32-bit programs run under the 32-bit wine in a 32-bit prefix of their own.
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEARCH=win32 TALLOWMERE_WINE=/usr/lib/wine/wine
        TALLOWMERE_WINESERVER=/usr/lib/wine/wineserver32 "${_tallowmere_wine_run}" "${CMAKE_BINARY_DIR}/wine-prefix")
endif()
