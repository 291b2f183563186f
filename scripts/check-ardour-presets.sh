#!/usr/bin/env bash
# A check in a real host, by hand (not part of test.sh: it needs Ardour 7, about 1 GB of packages).
# With the module in ~/.vst3, Ardour's headless Lua session makes a session with one instance,
# chooses each factory program through the host's own preset menu entries, compares the values the
# host reads within half a second (nothing saved before) with the factory bank, saves a snapshot per
# program, reopens every snapshot and compares the host's preset and the values it reads again.
# A host that deadlocks on a callback hangs here: each pass has a time limit.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages ardour python3
prepare_ardour_check

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What each program holds, from the factory bank and the parameter list (defaults elsewhere).
python3 - "$work/expected.lua" <<'PY'
import json, re, sys
rows = re.findall(r'(?:FIRST|X)\((k\w+), "[^"]*", "[^"]*", ([-\d.e]+), ', open("core/param_enum.h").read())
names = [name for name, _ in rows][:97]
defaults = {name: float(value) for name, value in rows}
lines = ["return {"]
for preset in json.load(open("resources/factory_bank.json"))["presets"]:
    values = [defaults[n] for n in names]
    for name, value in preset["parameters"].items():
        if name in names:
            values[names.index(name)] = float(value)
    lines.append("  { name = %s, values = { %s } }," % (json.dumps(preset["name"]), ", ".join(map(repr, values))))
open(sys.argv[1], "w").write("\n".join(lines + ["}"]) + "\n")
PY

status=0
for pass in 1 2; do
    script="$work/pass$pass.lua"
    { echo "session_dir = '$work/session'"; echo "expected_file = '$work/expected.lua'";
      echo "common_file = '$PWD/tools/host_checks/ardour_presets_common.lua'";
      cat "tools/host_checks/ardour_presets_pass$pass.lua"; } >"$script"
    if ! timeout 600 ardour7-lua "$script" >"$work/pass$pass.log" 2>&1; then
        echo "Pass $pass did not finish (a hang or a crash); its output:"
        tail -n 20 "$work/pass$pass.log"
        exit 1
    fi
    grep -E '^(chose|reopened|  |pass)' "$work/pass$pass.log"
    grep -q "^pass $pass failures: 0$" "$work/pass$pass.log" || status=1
done
exit $status
