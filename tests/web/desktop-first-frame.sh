#!/usr/bin/env bash
# The desktop game's first frame at 640 x 640, for the page's first frame to be compared
# with: the game started with a fresh data folder on a private X display, its window taken
# with ImageMagick once it shows.
# Usage: tests/web/desktop-first-frame.sh <game> <out.png>
set -euo pipefail
game="$1"
out="$2"
if [[ -z "${QUORVEL_ON_DISPLAY:-}" ]]; then
    exec env QUORVEL_ON_DISPLAY=1 LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
data="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" ALSOFT_DRIVERS=null "$game" >/dev/null &
pid=$!
window=""
for _ in $(seq 1 200); do
    window="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || { echo "the desktop game showed no window" >&2; exit 1; }
# The menu stands still: wait until two shots a moment apart agree.
previous=""
for _ in $(seq 1 50); do
    sleep 0.3
    import -window "$window" "$out"
    current="$(md5sum <"$out")"
    [[ "$current" == "$previous" ]] && exit 0
    previous="$current"
done
echo "the desktop game's first frame never settled" >&2
exit 1
