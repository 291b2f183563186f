#!/usr/bin/env bash
# Builds the static Windows libraries that Debian ships no MinGW package of (libpng, cJSON and
# GoogleTest) from Debian's own sources, into a cache outside the tree (see mingw_cache_dir in
# lib.sh), once per machine. Costs nothing while the cache matches the installed compilers.
# zlib comes from Debian's libz-mingw-w64-dev.
#   scripts/mingw-deps.sh [x86_64|i686]    (x86_64 by default; i686 for the 32-bit RTAS module)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

# Raise when the way the libraries are built changes, so every machine rebuilds its cache.
RECIPE=1

arch=${1:-x86_64}
case "$arch" in
x86_64)
    prefix_name=prefix
    toolchain_file=cmake/toolchain-mingw64.cmake
    packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
    ;;
i686)
    prefix_name=prefix-i686
    toolchain_file=cmake/toolchain-mingw32.cmake
    packages=(g++-mingw-w64-i686-posix mingw-w64-i686-dev)
    ;;
*)
    echo "usage: $0 [x86_64|i686]" >&2
    exit 2
    ;;
esac

cache=$(mingw_cache_dir)
prefix=$cache/$prefix_name
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9  # two worktrees building the cache at once: the second waits and finds it built

key=$(printf 'recipe %s\n' "$RECIPE"
      dpkg-query -W -f='${Package} ${Version}\n' "${packages[@]}" libz-mingw-w64-dev googletest)
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$key" ]; then
    exit 0
fi

echo "Building the MinGW-w64 libraries ($arch) into $prefix"
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
toolchain=$PWD/$toolchain_file

# Prints the Signed-By keyring of apt's sources entry "<file>:<n>" (deb822 stanza n or line n of a
# one-line list); a key written inline in the stanza is saved beside our own list first.
signed_by() {
    local file=${1%:*} n=${1##*:}
    case "$file" in
    *.sources)
        awk -v n="$n" -v keyfile="$work/apt/key-$n-$(basename "$file").asc" '
            BEGIN { RS = ""; FS = "\n" }
            NR == n {
                for (i = 1; i <= NF; i++) {
                    if ($i !~ /^Signed-By:/) continue
                    v = $i; sub(/^Signed-By:[ \t]*/, "", v)
                    if (v != "") { print v; exit }
                    for (j = i + 1; j <= NF && $j ~ /^[ \t]/; j++) {
                        line = $j; sub(/^[ \t]/, "", line)
                        print (line == "." ? "" : line) > keyfile
                    }
                    print keyfile; exit
                }
            }' "$file"
        ;;
    *)
        sed -n "${n}p" "$file" | sed -n 's/.*\[[^]]*signed-by=\([^] ]*\).*/\1/p'
        ;;
    esac
}

# One deb-src line for every Debian archive the machine installs binary packages from.
deb_src_entries() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(SOURCESENTRY)' \
        'Origin: Debian' 'Identifier: Packages' | sort -u |
        while read -r uri release component entry; do
            local keyring
            keyring=$(signed_by "$entry")
            echo "deb-src ${keyring:+[signed-by=$keyring] }$uri $release $component"
        done | sort -u
}

mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" "$work/src"
deb_src_entries >"$work/apt/sources.list"
if [ ! -s "$work/apt/sources.list" ]; then
    # A machine that never fetched its package lists knows no archive origins yet.
    apt_get update -qq
    deb_src_entries >"$work/apt/sources.list"
fi
if [ ! -s "$work/apt/sources.list" ]; then
    echo "No Debian archive among the apt sources: cannot fetch the library sources" >&2
    exit 1
fi
apt_opts=(-qq -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/parts"
          -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
# apt falls back to downloading as root anyway when its sandbox user cannot write our folder.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update

# fetch_source <binary package>: unpacks the newest source version that downloads (a mirror may
# lack the newest) and prints its folder and version.
fetch_source() {
    local versions=() v dir i last_log=""
    for v in $(apt-cache "${apt_opts[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u); do
        # Insert in dpkg's order, newest first.
        for ((i = ${#versions[@]}; i > 0; i--)); do
            dpkg --compare-versions "$v" gt "${versions[i - 1]}" || break
            versions[i]=${versions[i - 1]}
        done
        versions[i]=$v
    done
    for v in "${versions[@]}"; do
        dir=$(mktemp -d "$work/src/$1.XXXXXX")
        if (cd "$dir" && apt-get "${apt_opts[@]}" source "$1=$v" >/dev/null 2>"$dir.log"); then
            echo "$(find "$dir" -mindepth 1 -maxdepth 1 -type d) $v"
            return 0
        fi
        # A mirror often lacks the newest version (its download answers 404): the next one will do.
        echo "The source of $1 $v is not on this mirror; trying the next version" >&2
        last_log=$dir.log
    done
    echo "No source of $1 could be fetched; the last attempt said:" >&2
    [ -n "${last_log:-}" ] && tail -n 5 "$last_log" >&2
    return 1
}

# build_static <source folder> [cmake options...]
build_static() {
    local src=$1
    shift
    cmake -S "$src" -B "$src/build-mingw" -G Ninja --toolchain "$toolchain" -Wno-dev \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$src/build-mingw" -j "$(jobs_count)" >/dev/null
    cmake --install "$src/build-mingw" >/dev/null
}

read -r png_src png_version < <(fetch_source libpng-dev)
read -r cjson_src cjson_version < <(fetch_source libcjson-dev)
[ -n "${png_src:-}" ] && [ -n "${cjson_src:-}" ] || exit 1

build_static "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
# Hidden symbols: a DLL that links cJSON must not export it.
build_static "$cjson_src" -DENABLE_CUSTOM_COMPILER_FLAGS=OFF -DENABLE_PUBLIC_SYMBOLS=OFF \
    -DENABLE_HIDDEN_SYMBOLS=ON -DENABLE_CJSON_TEST=OFF -DENABLE_CJSON_UTILS=OFF
# GoogleTest as Debian's googletest package installs its source (the version libgtest-dev is).
cp -r /usr/src/googletest "$work/src/googletest"
build_static "$work/src/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

printf '%s\n' "$key" >"$work/prefix/stamp"
printf 'libpng1.6 %s\ncjson %s\n' "$png_version" "$cjson_version" >"$work/prefix/sources"
rm -rf "$prefix.old"
[ -d "$prefix" ] && mv "$prefix" "$prefix.old"
mv "$work/prefix" "$prefix"
rm -rf "$prefix.old"
echo "MinGW-w64 libraries ($arch) ready: libpng $png_version, cJSON $cjson_version, $(dpkg-query -W -f='googletest ${Version}' googletest)"
