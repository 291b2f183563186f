#!/usr/bin/env bash
# Builds the plug-in, draws the editor into out/editor.png, out/editor-compact.png and out/pages/,
# and runs the main job: renders the built-in drum loop through factory presets with the render
# tool (which loads the VST3 module as a host does) and prints the reports.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${TALLOWMERE_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p out
# The editor as a user sees it, drawn without a display: full, compact and each detail page.
build/bin/tallowmere-editor-snapshot out
render=build/bin/tallowmere-render
bank=build/resources/factory_bank.vxb
if [ ! -x "$render" ] || [ ! -d build/Tallowmere.vst3 ]; then
    echo "The VST3 module is not built yet: once the effect exists this renders the demo signal"
    echo "through factory presets into out/ and prints level and gain-reduction reports."
    exit 0
fi

signal=drums:8
echo "=== Reference: the drum loop with the effect bypassed"
"$render" --signal "$signal" --set kBypass=1 out/drums-bypassed.wav
# Three programs of the factory bank: Drum Bus Glue, Transient Punch, Look-Ahead Peak Limiter.
for program in 3 6 14; do
    echo
    echo "=== Factory program $program"
    "$render" --signal "$signal" --state "$bank" --program "$program" "out/drums-program-$(printf %02d "$program").wav"
done
echo
echo "Rendered files are in out/."
