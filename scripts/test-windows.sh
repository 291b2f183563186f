#!/usr/bin/env bash
# Cross-builds the Windows binaries with MinGW-w64 into build-mingw/ and runs their test suites
# under wine64 in a fresh wine prefix, then renders a fixed set of configurations through the
# Windows module under wine and through the Linux module (build/) and compares them sample by
# sample. Then builds the 32-bit RTAS module and its suites into build-mingw32/, checks the DLL
# and runs the suites under 32-bit wine where this machine can run 32-bit programs. Exits
# non-zero on any failure. scripts/test.sh runs it after the native suites
# (TALLOWMERE_SKIP_WINDOWS=1 skips it there).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

BUILD=build-mingw
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX=$PWD/$BUILD/wine-prefix
export WINEDEBUG=-all
# No debugger on a crash (the test must fail, not wait or exit 0), no Mono or Gecko installers.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# run_suites <ctest label options...>: one persistent wine server and its services for the prefix
# while ctest runs the tests through scripts/wine-run.sh; the run is judged by ctest's summary.
run_suites() {
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p  # persistent: no server and service start-up for every test
    if ! "$WINE" wineboot --init >>"$BUILD/wineboot.log" 2>&1 </dev/null; then
        cat "$BUILD/wineboot.log" >&2
        return 1
    fi
    local log=$BUILD/ctest-wine.log rc=0
    ctest --test-dir "$BUILD" -j "$(jobs_count)" --output-on-failure "$@" 2>&1 | tee "$log" || rc=$?
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    local total
    total=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9][0-9]*\)$/\1/p' "$log")
    if [ "$rc" -ne 0 ] || [ -z "$total" ] || [ "$total" -eq 0 ]; then
        echo "Windows tests failed (ctest exit code $rc)" >&2
        return 1
    fi
    echo "Windows test suites passed under wine: $total"
}

if [ "${1:-}" = "--run-suites" ]; then  # inside xvfb-run, for the tests that need a window
    shift
    run_suites "$@"
    exit
fi

start=$SECONDS
step() { echo "--- $* ($((SECONDS - start)) s)"; }

ensure_packages "${TALLOWMERE_WINDOWS_PACKAGES[@]}"

step "MinGW-w64 libraries"
scripts/mingw-deps.sh

step "Cross-build into $BUILD"
# -O2 as the native build, without debug information: wine gives no debugger to read it, and it
# costs a third of the compile time and most of the link time.
cmake -S . -B "$BUILD" -G Ninja --toolchain cmake/toolchain-mingw64.cmake --no-warn-unused-cli \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DTALLOWMERE_WERROR=ON -DTALLOWMERE_BUILD_TESTS=ON -DTALLOWMERE_BUILD_BENCH=OFF -DTALLOWMERE_FUZZ=OFF \
    -DTALLOWMERE_BUILD_TOOLS=ON -DTALLOWMERE_TEST_WHOLE_SUITES=ON >/dev/null
cmake --build "$BUILD" -j "$(jobs_count)"

step "Tests under wine, in a fresh prefix"
"$WINESERVER" -k 2>/dev/null || true  # a server of an interrupted run
"$WINESERVER" -w 2>/dev/null || true
rm -rf "$WINEPREFIX" "$BUILD/wineboot.log"
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
# Headless, so a test that needs a window but is not labelled "window" fails here.
(unset DISPLAY; run_suites -LE window)
if ctest --test-dir "$BUILD" -N -L window | grep -q '^Total Tests: [1-9]'; then
    step "Window tests under wine and xvfb-run"
    xvfb-run -a scripts/test-windows.sh --run-suites -L window
fi

step "Windows module against the Linux module: the same renders"
# The native renderer and module: built already when scripts/test.sh runs this.
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(jobs_count)" --target tallowmere_render_raw tallowmere_vst3
parity=$BUILD/parity
rm -rf "$parity"
build/bin/tallowmere-render-raw signals "$parity/signals"
build/bin/tallowmere-render-raw render build/Tallowmere.vst3 "$parity/signals" "$parity/linux"
scripts/wine-run.sh "$WINEPREFIX" "$BUILD/bin/tallowmere-render-raw.exe" render "$BUILD/Tallowmere.vst3" \
    "$parity/signals" "$parity/windows"
build/bin/tallowmere-render-raw compare "$parity/linux" "$parity/windows"

step "32-bit RTAS module into build-mingw32"
BUILD32=build-mingw32
scripts/mingw-deps.sh i686
cmake -S . -B "$BUILD32" -G Ninja --toolchain cmake/toolchain-mingw32.cmake --no-warn-unused-cli \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DTALLOWMERE_WERROR=ON -DTALLOWMERE_BUILD_TESTS=ON -DTALLOWMERE_BUILD_BENCH=OFF -DTALLOWMERE_FUZZ=OFF \
    -DTALLOWMERE_BUILD_TOOLS=ON -DTALLOWMERE_TEST_WHOLE_SUITES=ON \
    -DTALLOWMERE_FACTORY_BANK_GENERATOR="$PWD/build/bin/tallowmere_make_factory_bank" >/dev/null
# Only the RTAS module and its suites (the module suite compares with the VST3 module).
cmake --build "$BUILD32" -j "$(jobs_count)" --target tallowmere_rtas tests_adapters_rtas tests_adapters_rtas_window \
    tests_adapters_rtas_module
stovark=$BUILD32/rtas/Stovark.dll
i686-w64-mingw32-objdump -f "$stovark" | grep -q 'file format pei-i386' || {
    echo "$stovark is not a 32-bit x86 DLL" >&2
    exit 1
}
cmake -DMODULE="$stovark" -DOBJDUMP=i686-w64-mingw32-objdump \
    -DEXPECTED=NewPlugIn,WinPlugInClose,WinPlugInOpen,_PI_GetRoutineDescriptor \
    -P cmake/CheckExports.cmake
# 32-bit wine needs the kernel to run 32-bit programs, which some machines have switched off.
probe=$BUILD32/wine-probe
mkdir -p "$probe"
if WINEPREFIX=$PWD/$probe WINEARCH=win32 timeout 120 /usr/lib/wine/wine cmd /c exit 0 >/dev/null 2>&1 </dev/null; then
    WINEPREFIX=$PWD/$probe /usr/lib/wine/wineserver32 -k 2>/dev/null || true
    rm -rf "$probe"
    step "32-bit RTAS suites under 32-bit wine"
    rm -rf "$BUILD32/wine-prefix"
    (unset DISPLAY; ctest --test-dir "$BUILD32" -j "$(jobs_count)" --output-on-failure -L adapters_rtas -LE window)
    xvfb-run -a ctest --test-dir "$BUILD32" --output-on-failure -L adapters_rtas_window
    WINEPREFIX=$PWD/$BUILD32/wine-prefix /usr/lib/wine/wineserver32 -k 2>/dev/null || true
else
    rm -rf "$probe"
    echo "32-bit wine does not run on this machine: Stovark.dll (i686) is built and checked; its suites" \
        "ran natively and under wine64 above"
fi

step "Windows suites passed"
