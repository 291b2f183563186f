#!/usr/bin/env bash
# Runs a Windows program under wine64; the cross toolchain's emulator for ctest and test discovery.
#   scripts/wine-run.sh <wine prefix, used when WINEPREFIX is unset> <program.exe> [arguments...]
# Standard output is passed on with plain line ends. A GoogleTest run passes only when it exits 0,
# prints its "[  PASSED  ]" line and no "[  FAILED  ]" line: an exit code alone can hide a crash.
set -uo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 <wine prefix> <program.exe> [arguments...]" >&2
    exit 2
fi
default_prefix=$1
shift
export WINEPREFIX=${WINEPREFIX:-$default_prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No debugger on a crash (the process must fail, not wait or exit 0), no Mono or Gecko installers.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}
wine=${TALLOWMERE_WINE:-/usr/lib/wine/wine64}
wineserver=${TALLOWMERE_WINESERVER:-/usr/lib/wine/wineserver64}

# One server, and with it wine's services, stays up for 30 s after the last program: starting them
# takes longer than most tests. A no-op while a server runs (scripts/test-windows.sh starts one).
"$wineserver" -p30 </dev/null >/dev/null 2>&1 || true

raw=$(mktemp) || exit 1
trap 'rm -f "$raw" "$raw.txt" "$raw.err"' EXIT
# Both streams go to files: wine services started on the way inherit them, and would hold a pipe
# of ctest's open long after the test ended.
"$wine" "$@" >"$raw" 2>"$raw.err" </dev/null
rc=$?
tr -d '\r' <"$raw" >"$raw.txt"
cat "$raw.txt"
tr -d '\r' <"$raw.err" >&2

if grep -Eq '^\[==========\] Running [0-9]+ tests? from' "$raw.txt"; then
    if grep -q '^\[  FAILED  \]' "$raw.txt"; then
        [ "$rc" -ne 0 ] || echo "wine-run: failures reported but the exit code was 0" >&2
        exit 1
    fi
    if [ "$rc" -eq 0 ] && ! grep -Eq '^\[  PASSED  \] [0-9]+ tests?\.' "$raw.txt"; then
        echo "wine-run: exit code 0 without the run's PASSED line (crashed or cut short?)" >&2
        exit 1
    fi
fi
exit "$rc"
