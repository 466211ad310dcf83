# shellcheck shell=bash
# Debian's own bookworm source packages for the dependency scripts (scripts/*-deps.sh), which
# source this file.

# Unpacks each package's source into folder, unless a copy is there already. apt-get source
# needs deb-src entries, and Debian's images carry only binary ones: they are added first.
# Usage: fetch_debian_sources <folder> <package>...
fetch_debian_sources() {
    local folder="$1"
    shift
    if ! apt-get source --print-uris -qq "$1" >/dev/null 2>&1; then
        local sudo=()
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
    mkdir -p "$folder"
    local package
    for package in "$@"; do
        if ! compgen -G "$folder/$package-*/CMakeLists.txt" >/dev/null; then
            (cd "$folder" && apt-get source -q "$package")
        fi
    done
}

# The source tree of package name unpacked under folder, or else /usr/src/<name> (GoogleTest,
# whose sources Debian's libgtest-dev installs).
# Usage: debian_source_folder <folder> <name>
debian_source_folder() {
    local source
    source="$(compgen -G "$1/$2-*/CMakeLists.txt" | head -n1 || true)"
    source="${source:+$(dirname "$source")}"
    echo "${source:-/usr/src/$2}"
}
