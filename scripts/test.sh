#!/usr/bin/env bash
# Builds and runs every test suite: the plain build, then AddressSanitizer + UndefinedBehaviorSanitizer,
# then the concurrency tests under ThreadSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${TALLOWMERE_PACKAGES[@]}"
JOBS=$(jobs_count)
start=$SECONDS
stage() { echo; echo "=== $* ($((SECONDS - start)) s)"; }

# Line tables only (-g1): file and line in every backtrace a sanitizer or a debugger prints, at a
# fraction of the compile and link time of full debug information.
stage "Release build and tests"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWMERE_WERROR=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
ctest --test-dir build --output-on-failure -j "$JOBS"

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DTALLOWMERE_SANITIZE=address,undefined -DTALLOWMERE_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS"

stage "ThreadSanitizer (concurrency tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DTALLOWMERE_SANITIZE=thread \
    -DTALLOWMERE_BUILD_BENCH=OFF -DTALLOWMERE_BUILD_TOOLS=OFF >/dev/null
cmake --build build-tsan -j "$JOBS" --target concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -R 'Concurrency' --no-tests=ignore

if [ -x scripts/fuzz.sh ]; then
    stage "Fuzzing"
    scripts/fuzz.sh
fi

if [ -x scripts/test-windows.sh ] && [ "${TALLOWMERE_SKIP_WINDOWS:-0}" != "1" ]; then
    stage "Windows cross-build under wine"
    scripts/test-windows.sh
fi

stage "All suites passed"
