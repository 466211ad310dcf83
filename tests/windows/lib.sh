# Helpers for driving the Windows game under Wine on the test's X display (sourced).

# Ends the test script with a message.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits until a visible window titled exactly "Quorvel" exists; prints its X window id.
wait_for_window() {
    local id=""
    for _ in $(seq 1 150); do
        id="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n1 || true)"
        if [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# The client area of the window on the screen, "x y width height". Without a window manager
# Wine draws any frame itself, around the X window that holds the client area; the X window's
# own geometry (from xwininfo) is the area the game draws into.
client_area() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}'
}

# A PNG of the client area only, cut out of a shot of the whole screen.
shoot() {
    local x y w h
    read -r x y w h <<<"$(client_area "$1")"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
}

# "r g b" of one pixel of a PNG.
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | awk -F'[^0-9]+' 'NR == 2 {print $3, $4, $5}'
}

# True when the pixel is within 8 of the colour "r g b" on every channel.
pixel_near() {
    local r g b
    read -r r g b <<<"$(pixel "$1" "$2" "$3")"
    local expected=($4)
    ((r - expected[0] <= 8 && expected[0] - r <= 8 && g - expected[1] <= 8 && expected[1] - g <= 8 &&
        b - expected[2] <= 8 && expected[2] - b <= 8))
}

# Pixels of a PNG in the buttons' text colours (orange, or yellow when selected), white in
# a grey mask.
button_mask() {
    convert "$1" -separate \( -clone 0 -threshold 90% \) \( -clone 1 -threshold 39% \) \
        \( -clone 2 -negate -threshold 69% \) -delete 0-2 -evaluate-sequence min "$2"
}

# Indices (rows or columns) where a one-pixel-wide strip of the mask has any button pixel.
marked_lines() {
    convert "$1" -depth 16 txt:- | awk -F'[^0-9]+' 'NR > 1 && $3 > 0 {print ($1 > 0 ? $1 : $2)}'
}

# The centres of the buttons' texts, top to bottom, "x y" per line: runs of rows holding
# button colours, each with the span of its columns.
button_centres() {
    local mask
    mask="$(mktemp --suffix=.png)"
    button_mask "$1" "$mask"
    local height
    height="$(identify -format %h "$mask")"
    convert "$mask" -scale "1x${height}!" "$mask.rows.png"
    marked_lines "$mask.rows.png" | awk 'NR == 1 || $1 > last + 3 {if (NR > 1) print top, last; top = $1} {last = $1}
        END {if (NR > 0) print top, last}' | while read -r top bottom; do
        ((bottom - top >= 8)) || continue
        convert "$mask" -crop "x$((bottom - top + 1))+0+$top" +repage -scale "x1!" "$mask.cols.png"
        marked_lines "$mask.cols.png" | awk -v y=$(((top + bottom) / 2)) 'NR == 1 {first = $1} {last = $1}
            END {printf "%d %d\n", (first + last) / 2, y}'
    done
    rm -f "$mask" "$mask.rows.png" "$mask.cols.png"
}

# Moves the pointer to a client-area position and clicks there (button 1 left, 3 right),
# holding the button long enough for the game to see the press and the release in
# separate frames.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.3
    xdotool mousedown "${4:-1}"
    sleep 0.2
    xdotool mouseup "${4:-1}"
}
