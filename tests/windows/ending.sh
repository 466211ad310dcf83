#!/usr/bin/env bash
# The Windows game under Wine, ended or started in ways a desktop does: its command line with
# the output redirected (--version, --help: printed, exit code 0, no folder made), a data.bin
# that another program holds open with no sharing while the game starts (its options are kept
# at close), and the end of the session (the option changed in the run is saved).
# Usage: tests/windows/ending.sh <quorvel.exe> <hold_file.exe>   (WINEPREFIX and DISPLAY set by the caller)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe="$1"
holder="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
folder="$appdata/Ostrebind/Quorvel"
data="$folder/data.bin"

hex() {
    od -An -v -tx1 "$1" | tr -d ' \n'
}

# --version and --help, standard output redirected to a file: answered without a window, a
# folder or data.bin.
rm -rf "$appdata/Ostrebind"
code=0
timeout 60 wine "$exe" --version >"$work/version.txt" 2>/dev/null || code=$?
[[ $code -eq 0 ]] || fail "--version: exit code $code"
[[ "$(hex "$work/version.txt")" == "$(printf 'Quorvel 1.0.0\r\n' | od -An -v -tx1 | tr -d ' \n')" ]] ||
    fail "--version printed '$(cat "$work/version.txt")'"
code=0
timeout 60 wine "$exe" --help >"$work/help.txt" 2>/dev/null || code=$?
[[ $code -eq 0 ]] || fail "--help: exit code $code"
grep -q '^Usage: quorvel \[--help | --version\]' "$work/help.txt" || fail "--help printed '$(cat "$work/help.txt")'"
grep -qF '%APPDATA%\Ostrebind\Quorvel\data.bin' "$work/help.txt" || fail "--help does not say where data.bin is"
[[ ! -e "$appdata/Ostrebind" ]] || fail "--version or --help made the data folder"

game_pid=""
start_game() {
    timeout 120 wine "$exe" >"$work/game.log" 2>&1 &
    game_pid=$!
    window="$(wait_for_window)" || fail "no window titled Quorvel"
    sleep 1
    xdotool mousemove --window "$window" 320 320
}
finish_game() {
    local code=0
    wait "$game_pid" || code=$?
    [[ $code -eq 0 ]] || fail "$1: exit code $code"
}

# Another program holds data.bin with share mode 0 while the game starts and lets it go a few
# seconds later; the game plays with the defaults meanwhile, and at close it keeps the file's
# options (volume 37, free camera) and record instead of writing its defaults over them.
mkdir -p "$folder"
printf '\x01\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x02\x00\x00\x00\x05\x00\x00\x00\x19\x00\x00\x00\x25\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x29\x40\x00\x00\x00\x00\x00\x00\xf0\xbf\x00\x00\x00\x00\x00\x00\xf0\xbf' >"$data"
before="$(hex "$data")"
timeout 60 wine "$holder" "$(winepath -w "$data")" 6 >"$work/hold.log" 2>&1 &
holder_pid=$!
for _ in $(seq 1 100); do
    grep -qs held "$work/hold.log" && break
    sleep 0.1
done
grep -q held "$work/hold.log" || fail "the holder could not open data.bin: $(cat "$work/hold.log")"
start_game
wait "$holder_pid" || fail "the holder failed"
grep -q "cannot read" "$work/game.log" || echo "note: the game did not report the held file: $(cat "$work/game.log")"
xdotool key --window "$window" Escape
finish_game "held data.bin"
[[ "$(hex "$data")" == "$before" ]] || fail "data.bin held at start changed from $before to $(hex "$data")"

# The session ends: Wine's wineboot sends WM_QUERYENDSESSION and WM_ENDSESSION to the game's
# window. The option changed in the run (Tab) is written at once; data.bin deleted after
# that is written again inside WM_ENDSESSION, before the process is ended.
rm -rf "$appdata/Ostrebind"
start_game
xdotool key --window "$window" Tab
sleep 1
[[ -f "$data" && "$(hex "$data" | cut -c11-12)" == 00 ]] || fail "Tab was not saved at once"
rm -f "$data"
timeout 60 wineboot --end-session >/dev/null 2>&1 || true
for _ in $(seq 1 100); do
    [[ -f "$data" ]] && break
    sleep 0.1
done
[[ -f "$data" ]] || fail "nothing saved at the session's end"
[[ "$(hex "$data" | cut -c11-12)" == 00 ]] || fail "the session's end saved $(hex "$data")"
# As Windows may, Wine ends the process once the message has been answered; whichever comes
# first, the game is gone.
wait "$game_pid" || true
echo "the command line, a held data.bin and the session's end all kept the player's options"
