#!/usr/bin/env bash
# The NSIS installer under Wine: a silent install, the installed game started and closed
# (exit code 0), and a silent uninstall that removes the program but leaves data.bin.
# Usage: tests/windows/installer.sh <installer.exe>   (WINEPREFIX and DISPLAY set by the caller)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
installer="$1"
[[ -f "$installer" ]] || {
    echo "FAIL: no installer at $installer (cpack makes it)" >&2
    exit 1
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
folder="$WINEPREFIX/drive_c/Program Files/Quorvel"
data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Ostrebind/Quorvel/data.bin"
# A fresh start: no earlier installation for the installer to offer to remove.
rm -rf "$folder"
timeout 60 wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel' /f >/dev/null 2>&1 || true

# Into the default folder, Program Files\Quorvel.
timeout 120 wine "$installer" /S || fail "the installer failed"
[[ -f "$folder/quorvel.exe" && -f "$folder/Resources/textures.tga" && -f "$folder/README.txt" ]] ||
    fail "the installed folder lacks the game: $(ls "$folder" 2>&1)"
[[ -f "$folder/Uninstall.exe" ]] || fail "no uninstaller"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"
[[ -f "$menu/Quorvel.lnk" ]] || fail "no Start-menu entry in $menu"

timeout 120 wine "$folder/quorvel.exe" >/dev/null 2>&1 &
game=$!
window="$(wait_for_window)" || fail "the installed game shows no window"
sleep 1
xdotool mousemove --window "$window" 320 320
xdotool key --window "$window" Escape
code=0
wait "$game" || code=$?
[[ $code -eq 0 ]] || fail "the installed game ended with $code"
[[ -f "$data" ]] || fail "the installed game wrote no data.bin"
saved="$(od -An -v -tx1 "$data")"

# The uninstaller copies itself away and returns at once; wait for the folder to go.
timeout 120 wine "$folder/Uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 1 100); do
    [[ -e "$folder/quorvel.exe" || -e "$menu" ]] || break
    sleep 0.3
done
[[ ! -e "$folder/quorvel.exe" && ! -e "$folder/Resources" ]] || fail "the uninstaller left the game: $(ls -R "$folder")"
[[ ! -e "$menu" ]] || fail "the uninstaller left the Start-menu entry"
[[ -f "$data" && "$(od -An -v -tx1 "$data")" == "$saved" ]] || fail "the uninstaller touched data.bin"
echo "installed, ran, uninstalled; data.bin kept"
