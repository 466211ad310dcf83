#!/usr/bin/env bash
# Builds the game's libraries for Windows from Debian's own bookworm source packages
# (GLFW, libogg, libvorbis), static, with the MinGW-w64 toolchain file, into
# <folder>/prefix; GoogleTest for the Windows test programs comes from the sources that
# Debian's libgtest-dev installs. A second run finds the finished prefix and does nothing.
# Usage: scripts/windows-deps.sh <folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
# shellcheck source-path=SCRIPTDIR source=debian-sources.sh
source "$here/debian-sources.sh"
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
prefix="$folder/prefix"
stamp="$prefix/.complete"
packages=(glfw3 libogg libvorbis)
if [[ -f "$stamp" && "$(cat "$stamp")" == "${packages[*]} googletest" ]]; then
    exit 0
fi

sources="$folder/sources"
fetch_debian_sources "$sources" "${packages[@]}"

toolchain="$root/cmake/MinGW-w64.cmake"
build() {
    local name="$1"
    shift
    local source
    source="$(debian_source_folder "$sources" "$name")"
    echo "Building $(basename "$source") for Windows"
    cmake -S "$source" -B "$folder/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DQUORVEL_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -Wno-dev "$@" >/dev/null
    cmake --build "$folder/build-$name"
    cmake --install "$folder/build-$name" >/dev/null
}
build glfw3 -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
build libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
build libvorbis -DOGG_ROOT="$prefix" -DBUILD_TESTING=OFF
build googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
echo "${packages[*]} googletest" >"$stamp"
