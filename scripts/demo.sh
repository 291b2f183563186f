#!/usr/bin/env bash
# Builds what the demo needs (the VST3 module, the render tool, the factory bank, the editor
# snapshot tool and the Linux view host), draws the editor into out/editor.png,
# out/editor-compact.png and out/pages/ (the detail pages and each tab of the setup and mod-save
# windows), shows it in an X11 window under Xvfb the way a Linux host does and saves that window as
# out/editor-x11.png (where xvfb-run is installed), each after the drum loop has played through
# program 3, and runs the main job: renders the built-in drum loop through factory programs with the render tool,
# which loads the VST3 module as a host does, and sums up each render. The build output goes to
# build/logs/demo-build.log; test.sh later builds on the same build folder without starting over.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${TALLOWMERE_PACKAGES[@]}"
start=$SECONDS
log=build/logs/demo-build.log
echo "Building the module and the render tool (output in $log)..."
targets=(tallowmere_vst3 tallowmere_render tallowmere_factory_bank tallowmere_editor_snapshot tallowmere_vst3_view_host)
if ! run_logged "$log" bash -c "cmake -S . -B build -G Ninja ${RELEASE_OPTIONS[*]@Q} &&
        cmake --build build -j $(jobs_count) --target ${targets[*]}"; then
    echo "The build failed."
    exit 1
fi
echo "Built in $((SECONDS - start)) s."

mkdir -p out
render=build/bin/tallowmere-render
seconds=8
signal=drums:$seconds
# The program the editor pictures show, at work on the drum loop: Drum Bus Glue.
picture_program=3

# summary <title> <render arguments...>: one render into out/, summed up in a few lines.
summary() {
    local title=$1
    shift
    echo
    echo "== $title"
    local report
    if ! report=$("$render" --overwrite "$@" 2>&1); then
        echo "$report"
        exit 1
    fi
    # What was rendered, the program, then what the effect did.
    echo "$report" | sed -n -e '1s/^/   /p' -e '/^program /s/^/   /p' -e '/^latency/s/^/   /p' \
        -e '/^output /s/^/   /p' -e '/^gain reduction/s/^/   /p' -e '/^clip/s/^/   /p' -e '/warning/s/^/   /p'
}

summary "The drum loop, bypassed (the reference)" --signal "$signal" --set kBypass=1 out/drums-bypassed.wav
# Three programs of the factory bank the module starts with: Drum Bus Glue, Transient Punch,
# Look-Ahead Peak Limiter.
for program in 3 6 14; do
    summary "Factory program $program" --signal "$signal" --program "$program" \
        "out/drums-program-$(printf %02d "$program").wav"
done

# The editor as a user sees it, drawn without a display: full, compact, each detail page and the
# setup and mod-save windows (each tab).
if ! run_logged build/logs/demo-editor.log build/bin/tallowmere-editor-snapshot --program "$picture_program" \
    --seconds "$seconds" out; then
    echo "The editor could not be drawn."
    exit 1
fi
# The editor in a real X11 window: the module's view attached into a host window under Xvfb.
x11_picture=""
if command -v xvfb-run >/dev/null && command -v xauth >/dev/null; then
    if ! run_logged build/logs/demo-editor-x11.log xvfb-run -a -s "-screen 0 1024x768x24" \
        build/bin/tallowmere-vst3-view-host --full --program "$picture_program" --drums "$seconds" \
        build/Tallowmere.vst3 out/editor-x11.png; then
        echo "The editor could not be shown in an X11 window."
        exit 1
    fi
    x11_picture=" The module's view in an X11 window, as a Linux host shows it, is out/editor-x11.png."
fi
echo
echo "The renders (32-bit float WAV, lined up with the input) are in out/drums-*.wav."
echo "The editor pictures (program $picture_program after the drum loop) are out/editor.png, out/editor-compact.png"
echo "and the pages and windows in out/pages/.$x11_picture"
echo "The bypassed render's levels are the input's. Gain reduction is in dB, positive for attenuation and"
echo "negative for a boost: final is its value at the end, mean its mean over the render, max the reading"
echo "farthest from 0."
exit 0
