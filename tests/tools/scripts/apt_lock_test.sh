#!/usr/bin/env bash
# The scripts' apt_get, with a stand-in apt-get: it waits (saying so) while another apt or dpkg
# holds the package lock, gives up after its limit, and fails at once, with apt's message, on any
# other error.
#   apt_lock_test.sh <source folder>
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
n=$(cat "$FAKE_STATE" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" >"$FAKE_STATE"
case "$FAKE_MODE" in
locked)
    if [ "$n" -le 2 ]; then
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
        exit 100
    fi ;;
forever)
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100 ;;
broken)
    echo "E: Unable to locate package nosuchpackage" >&2
    exit 100 ;;
esac
exit 0
FAKE
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query" # nothing is installed
chmod +x "$work/bin/"*

failures=0
# check <mode> <expected exit: 0 or 1> <text the output must hold> <text it must not hold>
check() {
    local mode=$1 expected=$2 holds=$3 lacks=$4 output rc
    rm -f "$work/state"
    output=$(cd "$root" && PATH="$work/bin:$PATH" FAKE_MODE=$mode FAKE_STATE="$work/state" \
        TALLOWMERE_APT_POLL=0 TALLOWMERE_APT_WAIT=3 \
        bash -c 'source scripts/lib.sh && ensure_packages somepackage' 2>&1)
    rc=$?
    [ "$rc" -ne 0 ] && rc=1
    if [ "$rc" -ne "$expected" ] || ! grep -qF -- "$holds" <<<"$output" ||
        { [ -n "$lacks" ] && grep -qF -- "$lacks" <<<"$output"; }; then
        echo "FAILED: $mode (exit $rc, expected $expected; must hold \"$holds\", not \"$lacks\"):"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $mode"
    fi
}

check locked 0 "Another apt or dpkg is installing packages (process 4242); waiting for it to finish..." "E: Could not get lock"
check forever 1 "still holds the package lock after" ""
check broken 1 "E: Unable to locate package nosuchpackage" "waiting"
[ "$failures" -eq 0 ]
