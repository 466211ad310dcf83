#!/usr/bin/env bash
# The seeded desktop game played with the input the page got, for the page's image to be
# compared with: started with a fresh data folder on a private X display, then each line of
# the actions file carried out with xdotool, waiting for the game to have drawn frames after
# each, and the window taken with ImageMagick once it stands still outside the masked
# rectangle (ImageMagick's -draw rectangle, for the running clock).
# Actions, one a line, in framebuffer pixels of the 640 x 640 window:
#   click X Y      move the pointer there, then press and release the left button
#   hold KEY S     hold a key for S seconds
#   move X Y       move the pointer there
# Usage: tests/web/desktop-late-game.sh <seeded game> <seed> <actions> <out.png> <mask>
set -euo pipefail
game="$1"
seed="$2"
actions="$3"
out="$4"
mask="$5"
if [[ -z "${QUORVEL_ON_DISPLAY:-}" ]]; then
    exec env QUORVEL_ON_DISPLAY=1 LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
data="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
counter="$data/frames"
XDG_DATA_HOME="$data" ALSOFT_DRIVERS=null QUORVEL_TEST_SEED="$seed" QUORVEL_TEST_FRAMES="$counter" \
    "$game" >/dev/null &
pid=$!
window=""
for _ in $(seq 1 200); do
    window="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || { echo "the desktop game showed no window" >&2; exit 1; }

frames() {
    if [[ -s "$counter" ]]; then
        od -An -tu8 -N8 "$counter" | tr -d ' '
    else
        echo 0
    fi
}
# Waits until the game has finished n more frames.
wait_frames() {
    local target=$(($(frames) + $1))
    for _ in $(seq 1 1000); do
        (($(frames) >= target)) && return 0
        sleep 0.01
    done
    echo "the desktop game stopped drawing" >&2
    exit 1
}

wait_frames 3
while read -r action a b; do
    case "$action" in
    click)
        xdotool mousemove --window "$window" "$a" "$b"
        wait_frames 2
        xdotool mousedown 1
        sleep 0.04
        xdotool mouseup 1
        wait_frames 2
        ;;
    hold)
        xdotool mousemove --window "$window" 320 320
        xdotool keydown "$a"
        sleep "$b"
        xdotool keyup "$a"
        wait_frames 2
        ;;
    move)
        xdotool mousemove --window "$window" "$a" "$b"
        wait_frames 3
        ;;
    *)
        echo "unknown action: $action" >&2
        exit 1
        ;;
    esac
done <"$actions"

# The board stands still: wait until two shots a moment apart agree outside the mask.
previous=""
for _ in $(seq 1 50); do
    wait_frames 3
    import -window "$window" "$out"
    current="$(convert "$out" -alpha off -fill black -draw "$mask" rgb:- | md5sum)"
    [[ "$current" == "$previous" ]] && exit 0
    previous="$current"
done
echo "the desktop game's image never settled" >&2
exit 1
