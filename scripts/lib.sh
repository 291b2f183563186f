# Shared by the scripts: package installation and build helpers.

# The Debian packages every build needs.
TALLOWMERE_PACKAGES=(
    cmake ninja-build g++ pkg-config
    zlib1g-dev libpng-dev libcjson-dev libsndfile1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    juce-modules-source-data
    libx11-dev xvfb libfreetype-dev fonts-dejavu-core
    clang libclang-rt-14-dev
)

# What the Windows cross-build and its wine test run need (scripts/test-windows.sh).
TALLOWMERE_WINDOWS_PACKAGES=(
    cmake ninja-build juce-modules-source-data
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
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
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq || true
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

jobs_count() {
    nproc 2>/dev/null || echo 2
}

# configure_and_build <build-folder> [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(jobs_count)"
}
