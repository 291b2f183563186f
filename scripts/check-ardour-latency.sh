#!/usr/bin/env bash
# A check in a real host, by hand, beside check-ardour-presets.sh (not part of test.sh either).
# Ardour's headless Lua session makes one instance on a stereo track and sets look-ahead (10 ms),
# oversampling, both and neither in turn; half a second after each, with nothing saved and no other
# call, the track's latency must be what the module reports to tallowmere-render for those settings.
# A host that deadlocks on a callback hangs here: the session has a time limit.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages ardour
prepare_ardour_check
render=build/bin/tallowmere-render
if [ ! -x "$render" ]; then
    echo "No $render: run ./scripts/demo.sh first."
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The latency the module reports in the reference host for the given settings.
latency() {
    "$render" --plugin build/Tallowmere.vst3 --signal sine:1000:-20:0.1 --overwrite "$@" "$work/out.wav" |
        sed -n 's/^latency: \([0-9]*\) samples.*/\1/p'
}
script="$work/latency.lua"
{ echo "session_dir = '$work/session'"
  echo "common_file = '$PWD/tools/host_checks/ardour_presets_common.lua'"
  echo "expected = { lookahead = $(latency --set kTDLookahead=10), oversampling = $(latency --set kOversample=1)," \
       "both = $(latency --set kTDLookahead=10 --set kOversample=1), neither = $(latency) }"
  cat tools/host_checks/ardour_latency.lua; } >"$script"
if ! timeout 300 ardour7-lua "$script" >"$work/latency.log" 2>&1; then
    echo "The session did not finish (a hang or a crash); its output:"
    tail -n 20 "$work/latency.log"
    exit 1
fi
grep -E '^(set|latency)' "$work/latency.log"
grep -q '^latency failures: 0$' "$work/latency.log"
