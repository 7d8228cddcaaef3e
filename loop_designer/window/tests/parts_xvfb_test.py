#!/usr/bin/env python3
"""The Parts window in the real program under a private X server.

Types a design into the design window, applies it, opens the Parts window
with its key, types the detector's and the VCO's gains, and checks that the
parts are shown (Copy Parts read back from the X clipboard with xclip, as
another program would) and that the Bode plot is drawn in colour.

Usage: parts_xvfb_test.py LOOP_DESIGNER SHARED_HOME OUTPUT_DIR
"""
import os
import re
import sys
import time

from xvfb_session import skip_without, xvfb_session

program, shared_home, out = sys.argv[1:4]
skip_without("Xvfb", "xdotool", "xclip", "import", "convert")
os.makedirs(out, exist_ok=True)
x = xvfb_session(shared_home, first_display=300)
run, wait_for, window = x.run, x.wait_for, x.window


def keys(*k):
    run("xdotool", "key", "--delay", "30", *k)


def type_field(text):
    keys("ctrl+a")
    run("xdotool", "type", "--delay", "20", "--", text)
    keys("Return")
    time.sleep(0.2)


def coloured_pixels(path, crop):
    """Pixels in colour (curves; the axes are black, white and grey)."""
    r = run("convert", path, "-crop", crop, "+repage", "-colorspace", "HSL", "-channel", "G",
            "-separate", "+channel", "-threshold", "40%", "-format", "%[fx:round(mean*w*h)]",
            "info:")
    return int(r.stdout)


with x:
    x.start(program)
    design = window("Lumora")
    window("Plot for Lumora")
    time.sleep(0.5)

    # The design window starts on the first loop-order radio: fo is five
    # stops on, the reference frequency fourteen more, the output one more.
    run("xdotool", "windowfocus", "--sync", design)
    time.sleep(0.2)
    keys("Tab", "Tab", "Tab", "Tab", "Tab")
    type_field("1e6")
    keys(*["Tab"] * 14)
    type_field("1e7")
    keys("Tab")
    type_field("1e9")
    keys("ctrl+Return")
    time.sleep(0.7)

    keys("ctrl+shift+p")
    parts = window("Parts")
    run("xdotool", "windowfocus", "--sync", parts)
    time.sleep(0.3)
    # The window starts in its first field the design's type takes: a
    # type-1 design takes Kd (Icp is off), then Kv.
    type_field("0.5")
    keys("Tab")
    type_field("30e6")
    time.sleep(0.7)

    keys("ctrl+shift+c")
    def clipboard():
        r = run("xclip", "-selection", "clipboard", "-o")
        text = r.stdout.decode("utf-8", "replace")
        return text if text.startswith("Reference\t") else None
    text = wait_for(clipboard, "Copy Parts put no parts list on the clipboard")
    print(text)
    lines = text.strip().split("\n")
    assert lines[0] == "Reference\tExact\tRounded\tSeries", lines[0]
    value = re.compile(r"^[0-9.]+ [fpn\u00b5mkMG]?(F|\u03a9)$")
    assert len(lines) >= 2, "no parts"
    for line in lines[1:]:
        ref, exact, rounded, series = line.split("\t")
        assert re.match(r"^[A-Z]+[0-9]*$", ref), line
        assert value.match(exact) and value.match(rounded), line
        assert series in ("E12", "E24", "E96", "none"), line

    # The Bode plot fills the lower part of the window: curves in colour in
    # both its halves (magnitude above phase).
    shot = os.path.join(out, "parts.png")
    run("import", "-window", parts, shot)
    w, h = x.geometry(parts)
    plot_top = int(h * 0.45)
    plot_h = h - plot_top - 40
    upper = coloured_pixels(shot, f"{w}x{plot_h // 2}+0+{plot_top}")
    lower = coloured_pixels(shot, f"{w}x{plot_h // 2}+0+{plot_top + plot_h // 2}")
    print(f"Bode plot: {upper} and {lower} pixels in colour")
    assert upper > 100 and lower > 100, "the Bode plot is blank"
    print("PASS")
