#!/usr/bin/env bash
# Builds and runs every test suite: the plain build, then AddressSanitizer + UndefinedBehaviorSanitizer,
# then the concurrency tests under ThreadSanitizer, the fuzzers and the Windows cross-build under
# wine. One line per stage; build and test output goes to build/logs/, and a failing stage shows
# what failed in full. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${TALLOWMERE_PACKAGES[@]}"
JOBS=$(jobs_count)
start=$SECONDS
logs=build/logs
mkdir -p "$logs"

# stage <title> <log name> <command...>
stage() {
    local title=$1 log=$logs/$2.log t0=$SECONDS
    shift 2
    printf '%-52s' "$title"
    if run_logged "$log" "$@" >"$log.failures"; then
        echo "ok ($((SECONDS - t0)) s)"
        rm -f "$log.failures"
    else
        echo "FAILED ($((SECONDS - t0)) s)"
        cat "$log.failures"
        rm -f "$log.failures"
        exit 1
    fi
}

# Every C++ file as .clang-format lays it out (the one tree-wide reformat is listed in
# .git-blame-ignore-revs); clang-format -i on the files it names fixes them.
check_format() {
    git ls-files -z '*.h' '*.hpp' '*.c' '*.cpp' | xargs -0 clang-format --dry-run -Werror
}
stage "Format check" format check_format

# The release build shares its options with demo.sh (RELEASE_OPTIONS): what the demo built is not
# built again.
stage "Release build" release-build configure_and_build build "${RELEASE_OPTIONS[@]}"
stage "Release tests" release-tests ctest --test-dir build --output-on-failure -j "$JOBS"

stage "AddressSanitizer + UBSan build" asan-build configure_and_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DTALLOWMERE_SANITIZE=address,undefined -DTALLOWMERE_BUILD_BENCH=OFF
stage "AddressSanitizer + UBSan tests" asan-tests env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$JOBS"

# The concurrency suites, and the VST3 deliveries to hosts (in process and through the built
# module), where our threads meet the host's.
TSAN_TESTS='Concurrency|VST3WrapHostKinds|VST3WrapArdour|ModuleHost|ModuleUnload'
tsan_build() {
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DTALLOWMERE_SANITIZE=thread \
        -DTALLOWMERE_BUILD_BENCH=OFF -DTALLOWMERE_BUILD_TOOLS=OFF &&
        cmake --build build-tsan -j "$JOBS" --target concurrency_tests tests_adapters_vst3 tests_adapters_vst3_module
}
stage "ThreadSanitizer build (concurrency, VST3 delivery)" tsan-build tsan_build
stage "ThreadSanitizer concurrency and VST3 delivery tests" tsan-tests \
    env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -R "$TSAN_TESTS" --no-tests=ignore

if [ -x scripts/fuzz.sh ]; then
    # Straight to the terminal: fuzz.sh logs its own build and says how far the fuzzing is.
    echo "Fuzzing (${FUZZ_SECONDS:-60} s per target, all at once)"
    scripts/fuzz.sh
fi

if [ -x scripts/test-windows.sh ] && [ "${TALLOWMERE_SKIP_WINDOWS:-0}" != "1" ]; then
    stage "Windows cross-build and tests under wine" windows scripts/test-windows.sh
fi

echo "All suites passed in $((SECONDS - start)) s."
