#!/usr/bin/env bash
# The NSIS installer under Wine keeps one install. For each case of the table: a silent
# install (into the default folder or one given with /D), a second silent install (an
# upgrade), then exactly one folder holds the game and one uninstaller, the Apps & Features
# entry and the remembered folder name that uninstaller, and a silent uninstall removes the
# game, its folder, its Start-menu entry and its registry keys, but leaves data.bin as it was.
# The first case also starts the installed game and closes it (exit code 0, data.bin written),
# and starts it again to uninstall and install while it runs, which both refuse.
# Usage: tests/windows/installer.sh <installer.exe>   (WINEPREFIX and DISPLAY set by the caller)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
installer="$1"
[[ -f "$installer" ]] || {
    echo "FAIL: no installer at $installer (cpack makes it)" >&2
    exit 1
}
drive="$WINEPREFIX/drive_c"
data="$drive/users/$(id -un)/AppData/Roaming/Ostrebind/Quorvel/data.bin"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
folder_key='HKLM\Software\Ostrebind\Quorvel'
default_folder='C:\Program Files\Quorvel'
# Every folder a case installs into; after each install the game must be in one of them only.
folders=('C:\Program Files\Quorvel' 'C:\Games\Quorvel' 'C:\Moved\Quorvel')

# The Linux path of a C: path.
unix_path() {
    local path="${1#C:\\}"
    echo "$drive/${path//\\//}"
}

# A registry value's data ("" when the key or value is missing); $3 is /v NAME or /ve.
registry_value() {
    timeout 60 wine reg query "$1" "${@:2}" 2>/dev/null | tr -d '\r' | sed -n 's/^ .*REG_SZ *//p' || true
}

# A silent install, into the folder given or, with none, wherever the installer chooses.
# (NSIS reads /D unquoted, and Wine quotes an argument with spaces: the folders have none.)
install() {
    local arguments=(/S)
    [[ -z "$1" ]] || arguments+=("/D=$1")
    timeout 120 wine "$installer" "${arguments[@]}" || fail "the installer failed (${arguments[*]})"
}

# One install, in the folder $1: the game, one uninstaller, nothing in the other folders, the
# registry naming that uninstaller and that folder.
one_install_in() {
    local expected="$1" unix
    unix="$(unix_path "$expected")"
    [[ -f "$unix/quorvel.exe" && -f "$unix/Resources/textures.tga" && -f "$unix/README.txt" ]] ||
        fail "$expected lacks the game: $(ls "$unix" 2>&1)"
    [[ -f "$unix/Uninstall.exe" ]] || fail "no uninstaller in $expected"
    local other
    for other in "${folders[@]}"; do
        [[ "$other" == "$expected" || ! -e "$(unix_path "$other")" ]] ||
            fail "installed in $expected, and $other is left: $(ls -R "$(unix_path "$other")")"
    done
    local uninstaller
    uninstaller="$(registry_value "$uninstall_key" /v UninstallString)"
    [[ "$uninstaller" == "\"$expected\\Uninstall.exe\"" ]] ||
        fail "Apps & Features runs [$uninstaller], not the uninstaller in $expected"
    local remembered
    remembered="$(registry_value "$folder_key" /ve)"
    [[ "$remembered" == "$expected" ]] || fail "the installer remembers [$remembered], not $expected"
    [[ -f "$menu/Quorvel.lnk" ]] || fail "no Start-menu entry in $menu"
}

# The installed game starts, closes with exit code 0 and writes data.bin.
run_installed_game() {
    timeout 120 wine "$(unix_path "$1")/quorvel.exe" >/dev/null 2>&1 &
    local game=$!
    local window
    window="$(wait_for_window)" || fail "the installed game shows no window"
    sleep 1
    xdotool mousemove --window "$window" 320 320
    xdotool key --window "$window" Escape
    local code=0
    wait "$game" || code=$?
    [[ $code -eq 0 ]] || fail "the installed game ended with $code"
    [[ -f "$data" ]] || fail "the installed game wrote no data.bin"
}

# While the installed game runs, in the folder $1: the uninstaller, run as the installer runs
# it (in place, so its exit code is its own), refuses with exit code 2; run as Apps & Features
# runs it (it copies itself away and returns at once) it removes nothing either; a new install
# refuses too. quorvel.exe and everything beside it stay, and the game plays on and closes
# with exit code 0. The message box is skipped in silent mode; the details log it.
refuses_while_the_game_runs() {
    local unix
    unix="$(unix_path "$1")"
    timeout 120 wine "$unix/quorvel.exe" >/dev/null 2>&1 &
    local game=$!
    local window
    window="$(wait_for_window)" || fail "the installed game shows no window"
    sleep 1
    local code=0
    timeout 120 wine "$unix/Uninstall.exe" /S "_?=$1" || code=$?
    echo "the uninstaller run in place while the game runs: exit code $code"
    ((code != 0)) || fail "the uninstaller ended with 0 while the game ran"
    timeout 120 wine "$unix/Uninstall.exe" /S || true
    sleep 5
    code=0
    timeout 120 wine "$installer" /S || code=$?
    echo "a new install while the game runs: exit code $code"
    ((code != 0)) || fail "the installer ended with 0 while the game ran"
    one_install_in "$1"
    kill -0 "$game" 2>/dev/null || fail "the game ended during the uninstall"
    # The game still plays: Tab saves at once.
    rm -f "$data"
    xdotool mousemove --window "$window" 320 320 key --window "$window" Tab
    for _ in $(seq 1 50); do
        [[ -f "$data" ]] && break
        sleep 0.1
    done
    [[ -f "$data" ]] || fail "the game no longer saves after the refused uninstall"
    xdotool key --window "$window" Tab Escape
    code=0
    wait "$game" || code=$?
    [[ $code -eq 0 ]] || fail "the game ended with $code after the refused uninstall"
}

# A silent uninstall through the uninstaller Apps & Features names: the folder, the Start-menu
# entry and both registry keys go, data.bin stays byte for byte.
uninstall_all_but_data() {
    local unix saved
    unix="$(unix_path "$1")"
    saved="$(od -An -v -tx1 "$data")"
    timeout 120 wine "$unix/Uninstall.exe" /S || fail "the uninstaller failed"
    # The uninstaller copies itself away and returns at once; wait for the folder to go.
    for _ in $(seq 1 100); do
        [[ -e "$unix" || -e "$menu" ]] || break
        sleep 0.3
    done
    [[ ! -e "$unix" ]] || fail "the uninstaller left $1: $(ls -R "$unix")"
    [[ ! -e "$menu" ]] || fail "the uninstaller left the Start-menu entry"
    [[ -z "$(registry_value "$uninstall_key" /v UninstallString)" ]] || fail "the Apps & Features entry is left"
    [[ -z "$(registry_value "$folder_key" /ve)" ]] || fail "the remembered folder is left"
    [[ -f "$data" && "$(od -An -v -tx1 "$data")" == "$saved" ]] || fail "the uninstaller touched data.bin"
}

# A fresh start: no earlier install anywhere.
for folder in "${folders[@]}"; do
    rm -rf "$(unix_path "$folder")"
done
timeout 60 wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
timeout 60 wine reg delete "$folder_key" /f >/dev/null 2>&1 || true

# first install (/D, empty for none) | second install | where the one install must be
cases=(
    'C:\Games\Quorvel|C:\Games\Quorvel|C:\Games\Quorvel'
    'C:\Games\Quorvel||C:\Games\Quorvel'
    '||C:\Program Files\Quorvel'
    'C:\Games\Quorvel|C:\Moved\Quorvel|C:\Moved\Quorvel'
)
first=1
for row in "${cases[@]}"; do
    IFS='|' read -r from to expected <<<"$row"
    echo "install into [${from:-$default_folder}], again into [${to:-the remembered folder}]"
    install "$from"
    one_install_in "${from:-$default_folder}"
    if ((first)); then
        run_installed_game "${from:-$default_folder}"
        refuses_while_the_game_runs "${from:-$default_folder}"
        first=0
    fi
    install "$to"
    one_install_in "$expected"
    uninstall_all_but_data "$expected"
done
echo "one install each time, uninstalled with data.bin kept"
