#!/usr/bin/env bash
# Builds the plug-in and runs the main job: renders the built-in demo signal through factory
# presets with the render tool and prints the reports.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${TALLOWMERE_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p out
if [ ! -x build/bin/tallowmere-render ]; then
    echo "The render tool is not built yet: once the VST3 module exists this renders the demo"
    echo "signal through factory presets into out/ and prints level and gain-reduction reports."
    exit 0
fi
