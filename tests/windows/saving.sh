#!/usr/bin/env bash
# The Windows game saving under Wine while other programs hold its files: another program's
# lock on data.bin.lock never holds a frame and the last change lands once it is free;
# data.bin held with no sharing over a change (the change lands once the file is free) and
# over the close (the loss is said, the game still closes at once); a folder where data.bin
# should be fails at once and says so; two copies changing different options keep both.
# Usage: tests/windows/saving.sh <quorvel_seeded.exe> <hold_file.exe>   (WINEPREFIX and DISPLAY set by the caller)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe="$1"
holder="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"; kill $(jobs -p) 2>/dev/null || true' EXIT
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
folder="$appdata/Ostrebind/Quorvel"
data="$folder/data.bin"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Byte `offset` of data.bin as two hex digits (5: saturated numbers hidden; 23: volume).
byte_of_data() {
    od -An -v -tx1 -j "$1" -N1 "$data" 2>/dev/null | tr -d ' \n'
}
wait_for_byte() {
    for _ in $(seq 1 "${3:-100}"); do
        [[ "$(byte_of_data "$1")" == "$2" ]] && return 0
        sleep 0.1
    done
    return 1
}
hold() {
    : >"$work/hold.log"
    timeout 60 wine "$holder" "$(winepath -w "$1")" "$2" ${3:-} >"$work/hold.log" 2>&1 &
    holder_pid=$!
    for _ in $(seq 1 100); do
        grep -qs held "$work/hold.log" && return 0
        sleep 0.1
    done
    fail "the holder could not take $1: $(cat "$work/hold.log")"
}

# The seeded test build counts its frames and writes when each finished.
export QUORVEL_TEST_FRAMES="$(winepath -w "$work/frames")"
export QUORVEL_TEST_FRAME_TIMES="$(winepath -w "$work/frame-times")"
frames_now() {
    od -An -t d8 -N8 "$work/frames" | tr -d ' '
}
# The longest wait, in milliseconds, between two of the frames first..last.
longest_gap() {
    od -An -v -t d8 -w8 "$work/frame-times" | awk -v first="$1" -v last="$2" \
        'NR > first && NR <= last + 1 && NR > 1 {gap = ($1 - previous) / 1e6; if (gap > longest) longest = gap}
         {previous = $1} END {printf "%d\n", longest}'
}

start_game() {
    timeout 120 wine "$exe" >"$work/game${2:-}.log" 2>&1 &
    eval "game_pid${2:-}=$!"
    local window=""
    for _ in $(seq 1 150); do
        window="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | grep -vxF "${1:-none}" | head -n1 || true)"
        [[ -n "$window" ]] && break
        sleep 0.2
    done
    [[ -n "$window" ]] || fail "no window titled Quorvel"
    echo "$window" >"$work/window${2:-}"
    sleep 1
}
close_game() {
    xdotool mousemove --window "$1" 320 320 key --window "$1" Escape
}

# 1. Another copy's lock held: 21 changes, not a frame over 100 ms, nothing written around
#    the lock; the last change lands once the lock is free.
rm -rf "$appdata/Ostrebind"
start_game
window="$(cat "$work/window")"
xdotool mousemove --window "$window" 320 320
hold "$folder/data.bin.lock" 8 lock
first="$(frames_now)"
xdotool key --window "$window" --delay 40 $(printf 'Tab %.0s' $(seq 1 21))
sleep 1
last="$(frames_now)"
gap="$(longest_gap "$first" "$last")"
echo "longest frame gap over 21 changes with the lock held: $gap ms (frames $first to $last)"
((gap < 100)) || fail "a frame waited $gap ms while the lock was held"
[[ ! -e "$data" ]] || fail "data.bin was written around the held lock"
wait "$holder_pid" || true
wait_for_byte 5 00 || fail "the last change did not land once the lock was free ($(byte_of_data 5))"

# 2. data.bin held with no sharing for a second over a change: the change lands once it is
#    free.
hold "$data" 1
xdotool key --window "$window" Tab
wait "$holder_pid" || true
wait_for_byte 5 01 50 || fail "the change made while data.bin was held did not land"

# 3. Held for ten seconds over the close: the game closes within its bound and says that the
#    change may be lost.
hold "$data" 10
xdotool key --window "$window" Tab
started="$(date +%s%N)"
close_game "$window"
code=0
wait "$game_pid" || code=$?
took=$((($(date +%s%N) - started) / 1000000))
echo "closed in $took ms with data.bin held"
((code == 0)) || fail "exit code $code"
((took < 8000)) || fail "the close waited $took ms for a held data.bin"
grep -q "not saved" "$work/game.log" || fail "the loss was not said: $(cat "$work/game.log")"
wait "$holder_pid" || true

# 4. A folder where data.bin should be: the change fails at once, and the line names it.
rm -f "$data"
mkdir "$data"
start_game
window="$(cat "$work/window")"
xdotool mousemove --window "$window" 320 320 key --window "$window" Tab
for _ in $(seq 1 15); do
    grep -q "not saved" "$work/game.log" && break
    sleep 0.1
done
grep "not saved" "$work/game.log" | grep -qF 'data.bin' ||
    fail "a folder named data.bin was not reported within 1.5 s: $(cat "$work/game.log")"
grep -q "another program" "$work/game.log" && fail "a folder was blamed on another program"
close_game "$window"
wait "$game_pid" || true
rmdir "$data"

# 5. Two copies: one hides the saturated numbers (Tab), the other steps the volume on the
#    options screen; both changes stay whichever closes last.
start_game
a="$(cat "$work/window")"
start_game "$a" 2
b="$(cat "$work/window2")"
xdotool windowmove "$b" 700 0
sleep 1
xdotool mousemove --window "$a" 320 320 key --window "$a" Tab
wait_for_byte 5 00 || fail "copy A's change did not land"
shoot "$b" "$work/menu.png"
mapfile -t buttons < <(button_centres "$work/menu.png")
((${#buttons[@]} >= 2)) || fail "copy B's menu buttons not found"
read -r x y <<<"${buttons[1]}"
click_at "$b" "$x" "$y"
sleep 1
shoot "$b" "$work/options.png"
mapfile -t rows < <(button_centres "$work/options.png")
((${#rows[@]} >= 1)) || fail "copy B's option rows not found"
read -r x y <<<"${rows[0]}"
click_at "$b" "$x" "$y"
for _ in $(seq 1 50); do
    [[ "$(byte_of_data 23)" != 64 ]] && break
    sleep 0.1
done
[[ "$(byte_of_data 23)" != 64 ]] || fail "copy B's volume step did not land"
volume="$(byte_of_data 23)"
close_game "$a"
wait "$game_pid" || true
xdotool key --window "$b" Escape
sleep 0.5
close_game "$b"
wait "$game_pid2" || true
[[ "$(byte_of_data 5)" == 00 && "$(byte_of_data 23)" == "$volume" ]] ||
    fail "two copies' changes: saturated $(byte_of_data 5), volume $(byte_of_data 23) (wanted 00 and $volume)"
echo "held locks and files, a folder named data.bin and two copies all kept or reported the player's changes"
