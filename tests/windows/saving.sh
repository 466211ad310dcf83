#!/usr/bin/env bash
# The Windows game saving under Wine while other programs hold its files: another program's
# lock on data.bin.lock never holds a frame and the last change lands once it is free;
# data.bin held with no sharing over a change (the change lands once the file is free) and
# over the close (the loss is said, the game still closes at once); a folder where data.bin
# should be fails at once and says so; two copies changing different options keep both; a
# copy whose change could not be saved while data.bin was held never writes it over another
# copy's newer one at its close.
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
idle="$(frames_now)"
sleep 1
first="$(frames_now)"
echo "longest frame gap over a second of nothing: $(longest_gap "$idle" "$first") ms (frames $idle to $first)"
hold "$folder/data.bin.lock" 60 lock
# The holder is a Wine process of its own: its start-up is over before the measurement.
sleep 1
# Wine's own scheduling under load can hold a frame for a moment now and then, so the 21
# changes are made twice and the better round counts; a game that waits for the lock holds
# every frame for seconds in both.
best=""
for round in 1 2; do
    first="$(frames_now)"
    xdotool key --window "$window" --delay 40 $(printf 'Tab %.0s' $(seq 1 21))
    sleep 1
    # Frames after the changes too, so that a wait still going on at the end is counted.
    middle="$(frames_now)"
    for _ in $(seq 1 50); do
        (($(frames_now) > middle + 5)) && break
        sleep 0.1
    done
    last="$(frames_now)"
    gap="$(longest_gap "$first" "$last")"
    # No frame for five seconds: the game is stuck.
    ((last > middle + 5)) || gap=99999
    echo "round $round: longest frame gap over 21 changes with the lock held: $gap ms (frames $first to $last)"
    [[ -z "$best" || "$gap" -lt "$best" ]] && best="$gap"
done
((best < 100)) || fail "a frame waited $best ms or more in both rounds while the lock was held"
# 43 changes in all: the numbers end shown.
xdotool key --window "$window" Tab
[[ ! -e "$data" ]] || fail "data.bin was written around the held lock"
# The lock let go (the holder ended).
kill "$holder_pid"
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

# 5. Two copies, driven by clicks (a click also gives a Wine window the keyboard focus): A
#    steps the camera drag button, B the volume, each on its options screen, and each leaves
#    through Back and Exit; both changes stay.
# Clicks the button at `index` (from the top) of what window shows now; "last" for the last.
click_button() {
    shoot "$1" "$work/screen.png"
    local centres
    mapfile -t centres < <(button_centres "$work/screen.png")
    local count=${#centres[@]}
    ((count >= 2)) || fail "buttons not found on a screen of window $1"
    local index="$2"
    [[ "$index" == last ]] && index=$((count - 1))
    read -r x y <<<"${centres[$index]}"
    click_at "$1" "$x" "$y"
    sleep 0.5
}
# Starts two copies side by side: A (window a) at the left, B (window b) beside it.
start_two_copies() {
    start_game
    a="$(cat "$work/window")"
    start_game "$a" 2
    b="$(cat "$work/window2")"
    xdotool windowmove "$b" 640 0
    sleep 1
}
start_two_copies
# The menu's third button is Options; the options screen's rows start with the volume.
click_button "$a" 2
click_button "$a" 1
click_button "$b" 2
click_button "$b" 0
for _ in $(seq 1 50); do
    [[ "$(byte_of_data 11)" != 02 && "$(byte_of_data 23)" != 64 ]] && break
    sleep 0.1
done
drag="$(byte_of_data 11)"
volume="$(byte_of_data 23)"
[[ "$drag" != 02 && "$volume" != 64 ]] || fail "the two copies' steps did not land (drag $drag, volume $volume)"
for window in "$a" "$b"; do
    click_button "$window" last
    click_button "$window" last
done
wait "$game_pid" || true
wait "$game_pid2" || true
[[ "$(byte_of_data 11)" == "$drag" && "$(byte_of_data 23)" == "$volume" ]] ||
    fail "two copies' changes: drag $(byte_of_data 11), volume $(byte_of_data 23) (wanted $drag and $volume)"

# 6. Another program holds data.bin with no sharing for 5 s: copy A's volume step cannot be
#    saved; copy B steps the volume twice after the holder let go, and lands; A closes: B's
#    value is the newer and stays, and A's close says nothing of a loss.
# data.bin of the defaults (volume 100), so that there is a file to hold.
printf '\x01\x00\x00\x00\x01\x01\x01\x00\x00\x00\x00\x02\x00\x00\x00\x05\x00\x00\x00\x19\x00\x00\x00\x64\x00\x01\x00\x00\x00' >"$data"
for _ in 1 2 3; do printf '\x00\x00\x00\x00\x00\x00\xf0\xbf' >>"$data"; done
(($(stat -c %s "$data") == 53)) || fail "the file of defaults is not 53 bytes"
start_two_copies
click_button "$a" 2
click_button "$b" 2
hold "$data" 5
click_button "$a" 0
wait "$holder_pid" || true
for _ in $(seq 1 50); do
    grep -q "not saved" "$work/game.log" && break
    sleep 0.1
done
grep -q "not saved" "$work/game.log" || fail "A's step while data.bin was held was said saved: $(cat "$work/game.log")"
[[ "$(byte_of_data 23)" == 64 ]] || fail "A's step landed while data.bin was held ($(byte_of_data 23))"
click_button "$b" 0
click_button "$b" 0
wait_for_byte 23 05 50 || fail "B's steps did not land ($(byte_of_data 23))"
cp "$work/game.log" "$work/game.log.before-close"
click_button "$a" last
click_button "$a" last
wait "$game_pid" || true
[[ "$(byte_of_data 23)" == 05 ]] || fail "A's close wrote its older volume over B's newer one ($(byte_of_data 23))"
closing="$(diff "$work/game.log.before-close" "$work/game.log" | grep '^>' || true)"
grep -q "not saved" <<<"$closing" && fail "A's close said a loss: $closing"
click_button "$b" last
click_button "$b" last
wait "$game_pid2" || true
[[ "$(byte_of_data 23)" == 05 ]] || fail "B's close changed the volume ($(byte_of_data 23))"
echo "held locks and files, a folder named data.bin and two copies all kept or reported the player's changes"
