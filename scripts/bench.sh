#!/usr/bin/env bash
# Builds and runs every benchmark and prints its figures. Never part of pass/fail.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${TALLOWMERE_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target benchmarks
for b in build/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "=== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 "$@"
done
