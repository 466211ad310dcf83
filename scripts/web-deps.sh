#!/usr/bin/env bash
# Builds the game's sound libraries for the browser from Debian's own bookworm source packages
# (libogg, libvorbis with vorbisfile), static, with emscripten's CMake wrapper, into
# <folder>/prefix; GoogleTest for the logic tests comes from the sources that Debian's
# libgtest-dev installs. GLFW and OpenAL come with emscripten itself. A second run finds the
# finished prefix and does nothing.
# Usage: scripts/web-deps.sh <folder>
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/debian-sources.sh"
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
prefix="$folder/prefix"
stamp="$prefix/.complete"
packages=(libogg libvorbis)
if [[ -f "$stamp" && "$(cat "$stamp")" == "${packages[*]} googletest" ]]; then
    exit 0
fi

sources="$folder/sources"
fetch_debian_sources "$sources" "${packages[@]}"

# emcmake's configure checks run their test programs under node with a flag that the node on
# PATH (20) rejects; CMake then reads the failed run as a missing type ("No 16 bit type
# found"). The node on PATH, without that flag, runs them.
node="$(command -v node)"
# emcc's own JavaScript tools need Debian's node modules (acorn), which that node does not
# look for by itself.
export NODE_PATH=/usr/share/nodejs
build() {
    local name="$1"
    shift
    local source
    source="$(debian_source_folder "$sources" "$name")"
    if [[ -f "$folder/build-$name/.installed" ]]; then
        return
    fi
    echo "Building $(basename "$source") for the browser"
    emcmake cmake -S "$source" -B "$folder/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$node;--no-experimental-fetch" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -Wno-dev "$@" >/dev/null
    cmake --build "$folder/build-$name"
    cmake --install "$folder/build-$name" >/dev/null
    touch "$folder/build-$name/.installed"
}
build libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
build libvorbis -DOGG_ROOT="$prefix" -DBUILD_TESTING=OFF
build googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
echo "${packages[*]} googletest" >"$stamp"
