#!/usr/bin/env bash
# The Windows game under Wine starting with data.bin in the way: held by another program with
# no sharing, the window comes no more than 2.5 s later than with data.bin free (one wait of
# about two seconds, by the clock) and the file is kept; marked read-only, a change fails at
# once and says that data.bin is read-only, not that another program holds it, and the file
# stays as it was.
# Usage: tests/windows/starting.sh <quorvel_seeded.exe> <hold_file.exe>   (WINEPREFIX and DISPLAY set by the caller)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe="$1"
holder="$2"
work="$(mktemp -d)"
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
folder="$appdata/Ostrebind/Quorvel"
data="$folder/data.bin"
trap 'chmod 0644 "$data" 2>/dev/null || true; rm -rf "$work"; kill $(jobs -p) 2>/dev/null || true' EXIT

hex() {
    od -An -v -tx1 "$1" | tr -d ' \n'
}
# Volume 37, free camera, a Medium record of 12.5 s.
stored='\x01\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x02\x00\x00\x00\x05\x00\x00\x00\x19\x00\x00\x00\x25\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x29\x40\x00\x00\x00\x00\x00\x00\xf0\xbf\x00\x00\x00\x00\x00\x00\xf0\xbf'

# The seeded test build writes its frame count after each frame.
export QUORVEL_TEST_FRAMES="$(winepath -w "$work/frames")"
now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

game_pid=""
window=""
took=""
# Starts the game; took = the milliseconds from the start to its first finished frame.
start_game() {
    rm -f "$work/frames"
    local started
    started="$(now_ms)"
    timeout 120 wine "$exe" >"$work/game.log" 2>&1 &
    game_pid=$!
    for _ in $(seq 1 1500); do
        [[ "$(stat -c %s "$work/frames" 2>/dev/null || echo 0)" -ge 8 ]] && break
        sleep 0.02
    done
    [[ "$(stat -c %s "$work/frames" 2>/dev/null || echo 0)" -ge 8 ]] || fail "no frame within 30 s: $(cat "$work/game.log")"
    took=$(($(now_ms) - started))
}
close_game() {
    window="$(wait_for_window)" || fail "no window titled Quorvel"
    xdotool mousemove --window "$window" 320 320 key --window "$window" Escape
    local code=0
    wait "$game_pid" || code=$?
    ((code == 0)) || fail "$1: exit code $code"
}
hold() {
    : >"$work/hold.log"
    timeout 60 wine "$holder" "$(winepath -w "$data")" "$1" >"$work/hold.log" 2>&1 &
    holder_pid=$!
    for _ in $(seq 1 100); do
        grep -qs held "$work/hold.log" && return 0
        sleep 0.1
    done
    fail "the holder could not take data.bin: $(cat "$work/hold.log")"
}

# 1. Time to the first frame, data.bin free and data.bin held for 8 s (longer than any wait
#    the start may make), twice each on a loaded machine: the better of each pair counts.
rm -rf "$appdata/Ostrebind"
mkdir -p "$folder"
printf "$stored" >"$data"
before="$(hex "$data")"
free=""
held=""
for round in 1 2; do
    start_game
    close_game "free data.bin"
    echo "round $round: first frame $took ms after the start with data.bin free"
    [[ -z "$free" || "$took" -lt "$free" ]] && free="$took"

    hold 8
    # The holder is a Wine process of its own: its start-up is over before the measurement.
    sleep 0.5
    start_game
    echo "round $round: first frame $took ms after the start with data.bin held"
    [[ -z "$held" || "$took" -lt "$held" ]] && held="$took"
    kill "$holder_pid"
    wait "$holder_pid" || true
    grep -q "cannot read" "$work/game.log" || fail "the held data.bin was not said: $(cat "$work/game.log")"
    close_game "held data.bin"
    [[ "$(hex "$data")" == "$before" ]] || fail "data.bin held at start changed from $before to $(hex "$data")"
done
echo "held data.bin delays the first frame by $((held - free)) ms (best of two: $free ms free, $held ms held)"
((held - free <= 2500)) || fail "a data.bin held at start delayed the window by $((held - free)) ms, over 2500"

# 2. data.bin marked read-only (Wine shows a file without write permission as read-only): a
#    change (Tab) fails within 1.5 s, said as read-only; the file stays byte for byte.
chmod 0444 "$data"
start_game
window="$(wait_for_window)" || fail "no window titled Quorvel"
xdotool mousemove --window "$window" 320 320 key --window "$window" Tab
for _ in $(seq 1 15); do
    grep -q "not saved" "$work/game.log" && break
    sleep 0.1
done
grep "not saved" "$work/game.log" | grep -qF 'data.bin is read-only' ||
    fail "a read-only data.bin was not said as such within 1.5 s: $(cat "$work/game.log")"
grep -q "another program" "$work/game.log" && fail "a read-only data.bin was blamed on another program"
close_game "read-only data.bin"
[[ "$(hex "$data")" == "$before" ]] || fail "the read-only data.bin changed from $before to $(hex "$data")"
chmod 0644 "$data"
echo "held and read-only data.bin at start: kept, said, no wait beyond the bound"
