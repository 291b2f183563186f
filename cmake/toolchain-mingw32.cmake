# Cross-build for 32-bit (x86) Windows with Debian's i686 MinGW-w64 (posix threads): the RTAS
# module Stovark.dll is a 32-bit DLL. scripts/test-windows.sh builds it with the static libraries
# of scripts/mingw-deps.sh i686; by hand:
#   scripts/mingw-deps.sh i686
#   cmake -S . -B build-mingw32 -G Ninja --toolchain cmake/toolchain-mingw32.cmake
#   cmake --build build-mingw32 --target tallowmere_rtas    (tests run under 32-bit wine)
set(TALLOWMERE_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw64.cmake)
# SSE2 with SSE arithmetic, as on every processor such hosts run on: the engine's vector code and
# its denormal handling rely on it, and x87 arithmetic would round differently from the 64-bit builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
