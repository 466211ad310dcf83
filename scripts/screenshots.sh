#!/usr/bin/env bash
# Makes the README's screenshots from the real game: docs/main-menu.png, docs/game.png and
# docs/options.png. Builds the game if needed, runs it on a private X display (Xvfb) with a
# fresh data folder, drives it with xdotool and takes the shots with ImageMagick.
# Usage: scripts/screenshots.sh [build folder, default build]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

if [[ -z "${QUORVEL_SHOTS_DISPLAY:-}" ]]; then
    bash "$root/scripts/setup.sh"
    if [[ ! -f "$build/build.ninja" ]]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" --target quorvel resources
    # Again inside a private display.
    exec env QUORVEL_SHOTS_DISPLAY=1 LP_NUM_THREADS=1 \
        xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$build"
fi

mkdir -p "$root/docs"
data="$(mktemp -d)"
trap 'kill "$game" 2>/dev/null || true; rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" ALSOFT_DRIVERS=null "$build/quorvel" >/dev/null &
game=$!

window=""
for _ in $(seq 1 100); do
    window="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || { echo "the game window did not appear" >&2; exit 1; }

# Window positions at 640 x 640 (the screens' fixed layout).
point() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.4; }
click() { point "$1" "$2"; xdotool click "${3:-1}"; sleep 0.6; }
shot() { import -window "$window" "$root/docs/$1.png"; echo "docs/$1.png"; }

sleep 1
point 320 235 # Play, highlighted
shot main-menu

click 320 235 # Play
click 320 265 # Simple
click 255 330 # the first reveal, never a bomb
click 470 420 3 # a mark on a box of the right face
point 470 250 # another box, highlighted
sleep 2.5     # the clock runs
shot game

xdotool key Escape # back to the main menu; the game goes on behind it
sleep 0.4
click 320 370 # Options
point 100 340 # "Shrink Marked Boxes", with its help text
shot options

xdotool key Escape # back to the main menu
sleep 0.4
click 320 435 # Exit
wait "$game" || true
