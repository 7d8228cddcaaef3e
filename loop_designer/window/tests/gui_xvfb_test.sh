#!/usr/bin/env bash
# Starts the real loop_designer in a private X server: both windows must come
# up under their titles and show something; without VORTANSHAREDHOME the
# program must show its message box and end once it is closed.
#
#   gui_xvfb_test.sh <loop_designer> <shared_home> <output folder>
set -u
program=$1
shared_home=$2
out=$3
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
mkdir -p "$out"

# A display number nobody uses.
display=
for n in $(seq 91 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=$n
        break
    fi
done
[ -n "$display" ] || { echo "no free display number"; exit 1; }
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$out/program.log" ] && sed 's/^/  program: /' "$out/program.log"
    exit 1
}

for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"

# Waits for a window whose title is exactly $1 and prints its id.
find_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# --- the program with the shared directory
VORTANSHAREDHOME=$shared_home "$program" >"$out/program.log" 2>&1 &
app_pid=$!
design=$(find_window "Lumora") || fail "no window titled Lumora"
plot=$(find_window "Plot for Lumora") || fail "no window titled Plot for Lumora"
sleep 0.5 # let both finish painting
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"

import -window root "$out/screen.png" || fail "no screenshot"
# Not blank: the picture holds many colours and varies.
colours=$(identify -format '%k' "$out/screen.png")
spread=$(convert "$out/screen.png" -colorspace gray -format '%[fx:standard_deviation]' info:)
echo "screenshot: $out/screen.png, $colours colours, grey spread $spread"
[ "$colours" -ge 16 ] || fail "the screenshot has only $colours colours"
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the screenshot is nearly uniform"

# Each window on its own: the design window is mostly light with dark text,
# the plot window mostly black with its white frame.
for w in design plot; do
    id=${!w}
    eval "$(xdotool getwindowgeometry --shell "$id")"
    convert "$out/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$w.png"
    mean=$(convert "$out/$w.png" -colorspace gray -format '%[fx:mean]' info:)
    wcolours=$(identify -format '%k' "$out/$w.png")
    echo "$w window: ${WIDTH}x${HEIGHT} at $X,$Y, mean grey $mean, $wcolours colours"
    [ "$wcolours" -ge 2 ] || fail "the $w window is blank"
    if [ "$w" = design ]; then
        awk -v m="$mean" 'BEGIN { exit !(m > 0.5) }' || fail "the design window is dark"
    else
        awk -v m="$mean" 'BEGIN { exit !(m < 0.3) }' || fail "the plot window is not black"
    fi
done
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=

# --- without the shared directory: the message box, then the end
env -u VORTANSHAREDHOME "$program" >"$out/program.log" 2>&1 &
app_pid=$!
box=$(find_window "Error trying to locate VortanShared home directory") ||
    fail "no message box about VORTANSHAREDHOME"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after the message box"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS"
