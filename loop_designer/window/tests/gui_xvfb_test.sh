#!/usr/bin/env bash
# Starts the real loop_designer in a private X server: both windows must come
# up under their titles and show something; Apply must draw each plot kind,
# and the plot must zoom and unzoom under the mouse; without
# VORTANSHAREDHOME the program must show its message box and end once it is
# closed.
#
#   gui_xvfb_test.sh <loop_designer> <shared_home> <output folder>
set -u
program=$1
shared_home=$2
out=$3
for tool in Xvfb xdotool import convert compare identify; do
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
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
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

# --- a design, Apply for each plot kind, and zoom in the plot window
# The plot window's canvas, without the status bar whose read-out follows
# the mouse.
eval "$(xdotool getwindowgeometry --shell "$plot")"
plot_x=$X plot_y=$Y plot_w=$WIDTH plot_h=$((HEIGHT - 40))
shot_plot() {
    sleep 0.7 # the run and its repaint
    import -window root "$out/screen_$1.png" || fail "no screenshot for $1"
    convert "$out/screen_$1.png" -crop "${plot_w}x${plot_h}+${plot_x}+${plot_y}" +repage \
        "$out/plot_$1.png"
}
# Pixels of the plot in colour (curves; the empty plot is black and white).
coloured() {
    convert "$1" -colorspace HSL -channel G -separate +channel -threshold 40% \
        -format '%[fx:round(mean*w*h)]' info:
}
distinct() {
    identify -format '%k' "$1"
}
differ() {
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}
# Error dialogs are windows of their own.
no_dialogs() {
    local id name
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        case "$name" in Lumora | "Plot for Lumora" | "") ;; *) fail "$1 brought the dialog \"$name\"" ;; esac
    done
}

shot_plot empty
[ "$(coloured "$out/plot_empty.png")" -lt 20 ] || fail "the empty plot is already in colour"

# The keyboard walks the design window in the order of its fields: the
# window starts on the first loop-order radio, fo is five stops on.
xdotool windowfocus --sync "$design"
sleep 0.2
type_field() {
    xdotool key ctrl+a
    xdotool type --delay 20 -- "$1"
    xdotool key Return
}
xdotool key --delay 30 Tab Tab Tab Tab Tab
type_field 1e6
# On to "Reference freq.": the five shapes, the four plot kinds and the
# four axis limits lie between.
for _ in $(seq 14); do xdotool key --delay 20 Tab; done
type_field 1e7
xdotool key Tab
type_field 1e9
xdotool key Tab space # the detector's noise on
xdotool key Tab
type_field -100
no_dialogs "typing the design"
# Back to "Poles/zeros": the detector, the two frequencies and the four
# axis limits, and three more plot kinds lie between.
for _ in $(seq 11); do xdotool key --delay 20 shift+Tab; done

previous=empty
for kind in pole_zero transfer step noise; do
    # The kind's radio applies it; "Poles/zeros" is chosen already and
    # stays so.
    [ "$kind" = pole_zero ] || xdotool key Tab
    xdotool key space
    shot_plot "$kind"
    no_dialogs "Apply of $kind"
    n=$(coloured "$out/plot_$kind.png")
    k=$(distinct "$out/plot_$kind.png")
    echo "$kind: $n pixels in colour, $k colours"
    [ "$n" -ge 50 ] || fail "the $kind plot shows no curves"
    [ "$k" -ge 16 ] || fail "the $kind plot has only $k colours"
    [ "$(differ "$out/plot_$previous.png" "$out/plot_$kind.png")" -gt 1000 ] ||
        fail "the $kind plot looks as the one before"
    previous=$kind
done
# Axis limits, the last one still being typed when Apply's own key comes:
# the plot shows the window they give.
xdotool key Tab
type_field 1e5
xdotool key Tab
type_field 1e7
xdotool key Tab
type_field -150
xdotool key Tab ctrl+a
xdotool type --delay 20 -- -90
xdotool key ctrl+Return
shot_plot limited
no_dialogs "Apply with axis limits"
[ "$(differ "$out/plot_noise.png" "$out/plot_limited.png")" -gt 1000 ] ||
    fail "Ctrl+Return did not apply the axis limits"

# A dragged rectangle zooms; a double-click returns to the whole plot.
xdotool mousemove $((plot_x + plot_w * 35 / 100)) $((plot_y + plot_h * 30 / 100)) \
    mousedown 1 \
    mousemove $((plot_x + plot_w * 50 / 100)) $((plot_y + plot_h * 45 / 100)) \
    mousemove $((plot_x + plot_w * 65 / 100)) $((plot_y + plot_h * 60 / 100)) \
    mouseup 1
shot_plot zoomed
[ "$(differ "$out/plot_limited.png" "$out/plot_zoomed.png")" -gt 1000 ] ||
    fail "dragging a rectangle did not zoom"
xdotool click --repeat 2 --delay 80 1
shot_plot unzoomed
[ "$(differ "$out/plot_limited.png" "$out/plot_unzoomed.png")" -eq 0 ] ||
    fail "a double-click did not return to the whole plot"
# The wheel zooms about the cursor; Home returns.
xdotool mousemove $((plot_x + plot_w / 2)) $((plot_y + plot_h / 2)) click 4
shot_plot wheeled
[ "$(differ "$out/plot_limited.png" "$out/plot_wheeled.png")" -gt 1000 ] ||
    fail "the wheel did not zoom"
xdotool key Home
shot_plot home
[ "$(differ "$out/plot_limited.png" "$out/plot_home.png")" -eq 0 ] ||
    fail "Home did not return to the whole plot"
no_dialogs "zooming"

# The status bar reads out the cursor over the plot, and nothing elsewhere.
# Its bottom rows, short of the size grip at the right.
status_bar() {
    import -window root -crop "$((plot_w - 40))x20+${plot_x}+$((plot_y + plot_h + 18))" +repage \
        "$out/status_$1.png"
    distinct "$out/status_$1.png"
}
xdotool mousemove $((plot_x + plot_w / 3)) $((plot_y + plot_h / 3))
sleep 0.3
over=$(status_bar over)
xdotool mousemove $((plot_x + plot_w / 2)) $((plot_y + plot_h + 60))
sleep 0.3
away=$(status_bar away)
echo "status bar: $over colours over the plot, $away away from it"
[ "$over" -ge 8 ] || fail "no read-out over the plot"
[ "$away" -le 1 ] || fail "a read-out stays when the cursor has left the plot"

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
