#!/usr/bin/env bash
# The real Windows game under Wine, driven with real input: the window over the clear colour,
# Play and Simple, a reveal that starts the clock, back to the menu and out through Exit with
# exit code 0, data.bin in the roaming application-data folder holding the 53 default bytes,
# and a second start that reads data.bin back.
# Usage: tests/windows/game.sh <quorvel.exe>   (WINEPREFIX and DISPLAY set by the caller)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe="$1"
shots="$(dirname "$exe")/screenshots"
mkdir -p "$shots"
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
data="$appdata/Ostrebind/Quorvel/data.bin"
rm -rf "$appdata/Ostrebind"

game_pid=""
start_game() {
    timeout 120 wine "$exe" >"$shots/game.log" 2>&1 &
    game_pid=$!
    window="$(wait_for_window)" || fail "no window titled Quorvel"
    sleep 1
}

finish_game() {
    local code=0
    wait "$game_pid" || code=$?
    [[ $code -eq 0 ]] || fail "exit code $code"
}

# The main menu: 640 x 640 over the dimmed clear colour, with its four buttons.
start_game
read -r x y w h <<<"$(client_area "$window")"
[[ "$w" == 640 && "$h" == 640 ]] || fail "client area ${w}x${h}, not 640x640"
shoot "$window" "$shots/menu.png"
pixel_near "$shots/menu.png" 630 300 "111 96 64" || fail "menu: no dimmed clear colour ($(pixel "$shots/menu.png" 630 300))"
mapfile -t buttons < <(button_centres "$shots/menu.png")
((${#buttons[@]} == 4)) || fail "main menu shows ${#buttons[@]} buttons, not 4"
read -r playX playY <<<"${buttons[0]}"
read -r exitX exitY <<<"${buttons[3]}"

# Play, then Simple: the first button of the difficulty menu.
click_at "$window" "$playX" "$playY"
sleep 1.5
shoot "$window" "$shots/difficulty.png"
mapfile -t buttons < <(button_centres "$shots/difficulty.png")
((${#buttons[@]} == 4)) || fail "difficulty menu shows ${#buttons[@]} buttons, not 4"
read -r simpleX simpleY <<<"${buttons[0]}"
click_at "$window" "$simpleX" "$simpleY"
sleep 1.5

# The game waits for the first reveal: the clock stands still and nothing is dimmed.
shoot "$window" "$shots/ready-1.png"
pixel_near "$shots/ready-1.png" 630 300 "222 191 127" || fail "game: not over the clear colour"
sleep 1.2
shoot "$window" "$shots/ready-2.png"
clock_changes() {
    convert "$1" -crop 640x60+0+0 +repage "$1.top.png"
    convert "$2" -crop 640x60+0+0 +repage "$2.top.png"
    local changed
    changed="$(compare -metric AE "$1.top.png" "$2.top.png" null: 2>&1 || true)"
    rm -f "$1.top.png" "$2.top.png"
    [[ "$changed" != 0 ]]
}
! clock_changes "$shots/ready-1.png" "$shots/ready-2.png" || fail "the clock runs before the first reveal"

# A reveal on the box under the pointer (the middle of the block) starts the clock.
click_at "$window" "$simpleX" "$simpleY"
sleep 1.5
shoot "$window" "$shots/game-1.png"
sleep 1.2
shoot "$window" "$shots/game-2.png"
clock_changes "$shots/game-1.png" "$shots/game-2.png" || fail "the clock does not run after the reveal"

# Escape shows the main menu; with a game in progress Escape there would go back to the
# game, so the menu's Exit button ends the program.
xdotool key --window "$window" Escape
sleep 1
shoot "$window" "$shots/menu-in-game.png"
pixel_near "$shots/menu-in-game.png" 630 300 "111 96 64" || fail "Escape did not bring the dimmed menu"
click_at "$window" "$exitX" "$exitY"
finish_game

[[ -f "$data" ]] || fail "no data.bin in $appdata/Ostrebind/Quorvel"
expected="0100000001010100000000020000000500000019000000640001000000000000000000f0bf000000000000f0bf000000000000f0bf"
actual="$(od -An -v -tx1 "$data" | tr -d ' \n')"
[[ "$actual" == "$expected" ]] || fail "data.bin holds $actual"

# A second start reads data.bin: a best time and a volume written into it come back out
# unchanged at exit (a game that had not read them would write the defaults again).
printf '\x01\x00\x00\x00\x01\x01\x01\x00\x00\x00\x00\x02\x00\x00\x00\x05\x00\x00\x00\x19\x00\x00\x00\x32\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x29\x40\x00\x00\x00\x00\x00\x00\xf0\xbf\x00\x00\x00\x00\x00\x00\xf0\xbf' >"$data"
before="$(od -An -v -tx1 "$data" | tr -d ' \n')"
start_game
shoot "$window" "$shots/second-start.png"
xdotool mousemove --window "$window" 320 320
xdotool key --window "$window" Escape
finish_game
after="$(od -An -v -tx1 "$data" | tr -d ' \n')"
[[ "$after" == "$before" ]] || fail "data.bin changed from $before to $after"
echo "the game ran, played, quit with 0 and kept data.bin; screenshots in $shots"
