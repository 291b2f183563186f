#!/usr/bin/env bash
# Builds every libFuzzer target (tests/**/fuzz_*.cpp) with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs them all in parallel for FUZZ_SECONDS (default 60) each.
# Seeds come from every fuzz_corpus/<target>/ folder under tests/ (at any depth, beside the
# target's source) and a dictionary from fuzz_corpus/<target>.dict there. Exits non-zero when any
# target finds a crash, a leak or a hang; prints one line per target otherwise, with the coverage
# it reached.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${TALLOWMERE_PACKAGES[@]}"
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
mkdir -p "$build/logs"

# Line tables only: file and line in the sanitizers' reports, without the cost of full debug information.
if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
        -DTALLOWMERE_FUZZ=ON -DTALLOWMERE_SANITIZE=address,undefined -DTALLOWMERE_BUILD_TESTS=OFF \
        -DTALLOWMERE_BUILD_BENCH=OFF -DTALLOWMERE_BUILD_TOOLS=OFF &&
       cmake --build "$build" -j "$(jobs_count)" --target fuzzers; } >"$build/logs/build.log" 2>&1; then
    cat "$build/logs/build.log"
    echo "fuzz: build failed"
    exit 1
fi

shopt -s nullglob
targets=("$build"/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets"
    exit 0
fi

names=()
pids=()
for target in "${targets[@]}"; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$build/corpus/$name"   # new findings land here; the seed folders are only read
    mkdir -p "$corpus" "$build/artifacts"
    # Seed folders sit beside the target's source, which may be nested (tests/editor/mods/).
    seeds=()
    while IFS= read -r -d '' dir; do
        seeds+=("$dir")
    done < <(find tests -type d -path "*/fuzz_corpus/$name" -print0 | sort -z)
    options=()
    while IFS= read -r -d '' dict; do
        options+=("-dict=$dict")
    done < <(find tests -type f -path "*/fuzz_corpus/$name.dict" -print0 | sort -z)
    # A target without seeds starts from nothing and reaches a fraction of its coverage.
    [ ${#seeds[@]} -gt 0 ] || echo "fuzz: $name has no seeds (no tests/**/fuzz_corpus/$name/)"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "${options[@]}" "$corpus" "${seeds[@]}" \
        >"$build/logs/$name.log" 2>&1 &
    names+=("$name")
    pids+=($!)
done

# A line every 15 s while the targets run, so a quiet minute does not look like a hang.
echo "fuzz: ${#pids[@]} targets running for ${seconds} s"
(
    elapsed=0
    while [ "$elapsed" -lt "$seconds" ]; do
        sleep 15
        elapsed=$((elapsed + 15))
        [ "$elapsed" -lt "$seconds" ] && echo "fuzz: ${elapsed} of ${seconds} s"
    done
) &
ticker=$!
trap 'kill "$ticker" 2>/dev/null || true' EXIT

failed=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    log="$build/logs/$name.log"
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        coverage=$(sed -n 's/.*DONE .*cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
        echo "$name: ok, ${runs:-?} runs in ${seconds} s, coverage ${coverage:-?}"
    else
        failed=1
        echo "$name: FAILED (log: $log; reproducer in $build/artifacts/)"
        tail -n 40 "$log"
    fi
done
exit "$failed"
