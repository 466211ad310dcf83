#!/usr/bin/env bash
# Builds the game's sound libraries for the browser from Debian's own bookworm source packages
# (libogg, libvorbis with vorbisfile), static, with emscripten's CMake wrapper, into
# <folder>/prefix; GoogleTest for the logic tests comes from the sources that Debian's
# libgtest-dev installs. GLFW and OpenAL come with emscripten itself. A second run finds the
# finished prefix and does nothing.
# Usage: scripts/web-deps.sh <folder>
set -euo pipefail
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
prefix="$folder/prefix"
stamp="$prefix/.complete"
packages=(libogg libvorbis)
if [[ -f "$stamp" && "$(cat "$stamp")" == "${packages[*]} googletest" ]]; then
    exit 0
fi

# apt-get source needs deb-src entries; Debian's images carry only binary ones.
if ! apt-get source --print-uris -qq libogg >/dev/null 2>&1; then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo=(sudo)
    fi
    echo "Adding Debian source entries for apt-get source"
    "${sudo[@]}" tee /etc/apt/sources.list.d/quorvel-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    "${sudo[@]}" apt-get update -q
fi

sources="$folder/sources"
mkdir -p "$sources"
cd "$sources"
for package in "${packages[@]}"; do
    if ! compgen -G "$sources/$package-*/CMakeLists.txt" >/dev/null; then
        apt-get source -q "$package"
    fi
done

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
    source="$(compgen -G "$sources/$name-*/CMakeLists.txt" | head -n1 || true)"
    source="${source:+$(dirname "$source")}"
    source="${source:-/usr/src/$name}"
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
