#!/usr/bin/env bash
# The README's render tool examples, run as written from a fresh checkout's folder: every line of
# the sh blocks of its render tool section, in a new folder whose build/ is the build under test.
#   readme_examples_test.sh <source folder> <build folder>
set -euo pipefail
root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
awk '/^## The VST3 module and the render tool/ { inside = 1; next }
     /^## / { inside = 0 }
     inside && /^```sh/ { block = 1; next }
     inside && /^```/ { block = 0; next }
     inside && block' "$root/README.md" >"$work/examples.sh"
if ! grep -q 'tallowmere-render' "$work/examples.sh"; then
    echo "FAILED: no render tool examples found in the README"
    exit 1
fi
cd "$work"
cat examples.sh
bash -euo pipefail examples.sh
echo "ok: every example ran"
