#!/usr/bin/env bash
# The middle button under Wine: in the seeded Windows game, a number whose marks equal it is
# middle-clicked and its closed neighbours open (the pixels that showed them change), and the
# game goes on. Where to click comes from open_around_plan.exe, which runs the game's own code
# on the same seed and camera.
# Usage: tests/windows/open_around.sh <quorvel_seeded.exe> <open_around_plan.exe> <Resources folder as Wine sees it>
#        (WINEPREFIX and DISPLAY set by the caller)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe="$1"
planner="$2"
resources="$3"
seed=20240611
shots="$(dirname "$exe")/screenshots/open-around"
mkdir -p "$shots"
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
rm -rf "$appdata/Ostrebind"

mapfile -t plan < <(timeout 120 wine "$planner" "$seed" "$resources" 2>/dev/null | tr -d '\r')
((${#plan[@]} >= 4)) || fail "no plan: ${plan[*]:-nothing}"
printf 'plan: %s\n' "${plan[@]}"

export QUORVEL_TEST_SEED="$seed"
timeout 120 wine "$exe" >"$shots/game.log" 2>&1 &
game_pid=$!
trap 'kill "$game_pid" 2>/dev/null || true' EXIT
window="$(wait_for_window)" || fail "no window titled Quorvel"
sleep 1

# Play, then Simple.
shoot "$window" "$shots/menu.png"
mapfile -t buttons < <(button_centres "$shots/menu.png")
((${#buttons[@]} == 4)) || fail "main menu shows ${#buttons[@]} buttons, not 4"
read -r x y <<<"${buttons[0]}"
click_at "$window" "$x" "$y"
sleep 1.5
shoot "$window" "$shots/difficulty.png"
mapfile -t buttons < <(button_centres "$shots/difficulty.png")
((${#buttons[@]} == 4)) || fail "difficulty menu shows ${#buttons[@]} buttons, not 4"
read -r x y <<<"${buttons[0]}"
click_at "$window" "$x" "$y"
sleep 1.5

checks=()
for line in "${plan[@]}"; do
    read -r what x y <<<"$line"
    case "$what" in
    reveal) click_at "$window" "$x" "$y" 1 ;;
    mark) click_at "$window" "$x" "$y" 3 ;;
    open)
        sleep 0.5
        shoot "$window" "$shots/before.png"
        click_at "$window" "$x" "$y" 2
        ;;
    check) checks+=("$x $y") ;;
    esac
    sleep 0.5
done
sleep 1
shoot "$window" "$shots/after.png"

pixel_near "$shots/after.png" 630 300 "222 191 127" || fail "the game is not going on ($(pixel "$shots/after.png" 630 300))"
for check in "${checks[@]}"; do
    read -r x y <<<"$check"
    before="$(pixel "$shots/before.png" "$x" "$y")"
    ! pixel_near "$shots/after.png" "$x" "$y" "$before" ||
        fail "the neighbour at $x,$y is still drawn ($before before, $(pixel "$shots/after.png" "$x" "$y") after)"
done
echo "opened around the number: ${#checks[@]} neighbours checked"
