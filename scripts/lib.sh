# Shared by the scripts: package installation and build helpers.

# The Debian packages every build needs.
TALLOWMERE_PACKAGES=(
    cmake ninja-build g++ pkg-config
    zlib1g-dev libpng-dev libcjson-dev libsndfile1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    juce-modules-source-data
    libx11-dev xvfb libfreetype-dev fonts-dejavu-core zenity xdotool
    clang libclang-rt-14-dev clang-format
)

# What the Windows cross-build and its wine test run need (scripts/test-windows.sh).
TALLOWMERE_WINDOWS_PACKAGES=(
    cmake ninja-build juce-modules-source-data
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686
    dpkg-dev googletest
    wine64 xvfb xauth
)

# Where scripts/mingw-deps.sh keeps the static MinGW libraries (cmake/toolchain-mingw64.cmake
# looks in the same place).
mingw_cache_dir() {
    if [ -n "${TALLOWMERE_MINGW_CACHE:-}" ]; then
        echo "$TALLOWMERE_MINGW_CACHE"
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/tallowmere-mingw"
    fi
}

# apt_get <arguments...>: apt-get as root (through sudo when needed). While another apt or dpkg
# holds the package lock it waits for it, saying so, instead of failing with apt's own errors;
# TALLOWMERE_APT_WAIT (seconds, 1800 by default) bounds the wait.
apt_get() {
    local sudo="" log waited=0 limit=${TALLOWMERE_APT_WAIT:-1800} poll=${TALLOWMERE_APT_POLL:-5}
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    log=$(mktemp)
    while :; do
        if DEBIAN_FRONTEND=noninteractive $sudo apt-get "$@" >"$log" 2>&1 </dev/null; then
            cat "$log"
            rm -f "$log"
            return 0
        fi
        if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock (the )?(administration )?directory|is another process using it' "$log"; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        if [ "$waited" -ge "$limit" ]; then
            echo "Another apt or dpkg still holds the package lock after $waited s; giving up:" >&2
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        if [ "$waited" -eq 0 ]; then
            local holder
            holder=$(sed -n 's/.*held by process \([0-9]*\).*/\1/p' "$log" | head -n 1)
            echo "Another apt or dpkg is installing packages${holder:+ (process $holder)}; waiting for it to finish..." >&2
        fi
        sleep "$poll"
        waited=$((waited + poll))
        [ "$poll" -gt 0 ] || waited=$((waited + 1))
    done
}

# Installs the listed Debian packages that are missing; costs nothing when all are present.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    apt_get update -qq || true
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs_count() {
    nproc 2>/dev/null || echo 2
}

# The release build in build/, as test.sh, demo.sh and a developer by hand configure it: one set of
# options, so that no script rebuilds from scratch what another built. Line tables only (-g1): file
# and line in every backtrace, at a fraction of the cost of full debug information.
RELEASE_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWMERE_WERROR=ON
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# run_logged <log file> <command...>: the command's output goes to the log; on failure the log is
# shown without the lines of what went well (build steps, passing tests).
run_logged() {
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    if "$@" >"$log" 2>&1; then
        return 0
    fi
    grep -vE '^\[[0-9]+/[0-9]+\] |^ *Start +[0-9]+: |Test +#[0-9]+: .* Passed ' "$log" | tail -n 400
    echo "(full output: $log)"
    return 1
}

# configure_and_build <build-folder> [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(jobs_count)"
}

# For the checks in Ardour 7 (scripts/check-ardour-*.sh, run from the repository's top folder):
# build/Tallowmere.vst3 linked into ~/.vst3 (a link already there is kept) and indexed by the
# host's own scanner, whose index is all a headless session reads. Fails without the bundle.
prepare_ardour_check() {
    local bundle=build/Tallowmere.vst3
    if [ ! -d "$bundle" ]; then
        echo "No $bundle: run ./scripts/demo.sh first."
        return 1
    fi
    mkdir -p ~/.vst3
    if [ ! -e ~/.vst3/Tallowmere.vst3 ]; then
        ln -s "$PWD/$bundle" ~/.vst3/Tallowmere.vst3
        echo "Linked $bundle into ~/.vst3."
    fi
    # The host takes an index written within the same second as the module's last change for
    # stale, and a headless session then finds no plug-in: right after a build, wait that second out.
    sleep 1
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q ~/.vst3/Tallowmere.vst3
}
