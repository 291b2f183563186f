#!/usr/bin/env bash
# Builds and runs every benchmark and prints its figures. Never part of pass/fail.
# Then times the module against an open-source stereo compressor (the LSP compressor, run by
# lv2bench) in the same run: the ratio of the module's compressing setting to it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

# lv2bench and the compressor it times, for the comparison.
COMPARISON_PACKAGES=(lilv-utils lsp-plugins-lv2)
COMPARISON_PLUGIN=http://lsp-plug.in/plugins/lv2/compressor_stereo
COMPARISON_FRAMES=2097152
COMPARISON_RUNS=5

ensure_packages "${TALLOWMERE_PACKAGES[@]}" "${COMPARISON_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target benchmarks
for b in build/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "=== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 "$@"
done

# Both sides by the wall clock over long runs, each the fastest of several runs, so that a busy
# moment of the machine stands for neither.
echo "=== the module against $COMPARISON_PLUGIN (lv2bench -b 512)"
ours=$(build/bin/bench_module_process --benchmark_filter='BM_ModuleProcess/config:1$' \
    --benchmark_min_time=1 --benchmark_repetitions=$COMPARISON_RUNS --benchmark_format=json |
    awk -F'[:,]' '/"run_type": "iteration"/ { run = 1 }
                  run && /"real_time"/ { t = $2 + 0 }
                  run && /"time_unit"/ { if (best == "" || t < best) best = t; run = 0 }
                  END { printf "%.1f", best / 512 }')
theirs=""
for _ in $(seq "$COMPARISON_RUNS"); do
    seconds=$(lv2bench -b 512 -n "$COMPARISON_FRAMES" -f "$COMPARISON_PLUGIN" 2>/dev/null | awk '$1 == 512 { print $3 }')
    [ -n "$seconds" ] || { echo "lv2bench gave no time for $COMPARISON_PLUGIN"; exit 1; }
    theirs=$(awk -v s="$seconds" -v n="$COMPARISON_FRAMES" -v best="$theirs" \
        'BEGIN { t = s * 1e9 / n; if (best == "" || t < best + 0) best = t; printf "%.1f", best }')
done
echo "module, compressing: $ours ns per stereo frame"
echo "LSP compressor:      $theirs ns per stereo frame"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (module / LSP): %.2f\n", a / b }'
