#!/usr/bin/env python3
"""Copy Parameters and Copy Plot put pictures on the real X clipboard.

Starts loop_designer in a private X server, chooses Edit > Copy Parameters
and Edit > Copy Plot by their keys, and reads the clipboard back with xclip
as another program would: a PNG of the design window (light), then one of
the plot window (dark), each of its window's size.

Usage: clipboard_xvfb_test.py LOOP_DESIGNER SHARED_HOME OUTPUT_DIR
"""
import os
import struct
import time
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "window",
                                "tests"))
from xvfb_session import skip_without, xvfb_session  # noqa: E402

program, shared_home, out = sys.argv[1:4]
skip_without("Xvfb", "xdotool", "xclip", "convert")
os.makedirs(out, exist_ok=True)
x = xvfb_session(shared_home, first_display=200)
run, wait_for, window, geometry = x.run, x.wait_for, x.window, x.geometry


def clipboard_png(name, after):
    """The clipboard's PNG once it differs from `after`."""
    def read():
        targets = run("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o").stdout.decode()
        if "image/png" not in targets.split():
            return None
        data = run("xclip", "-selection", "clipboard", "-t", "image/png", "-o").stdout
        return data if data.startswith(b"\x89PNG") and data != after else None
    data = wait_for(read, f"no new picture on the clipboard after {name}")
    path = os.path.join(out, name + ".png")
    with open(path, "wb") as f:
        f.write(data)
    width, height = struct.unpack(">II", data[16:24])
    mean = float(run("convert", path, "-colorspace", "gray", "-format", "%[fx:mean]", "info:").stdout)
    return data, (width, height), mean


with x:
    x.start(program)
    design = window("Lumora")
    plot = window("Plot for Lumora")
    time.sleep(0.5)

    run("xdotool", "windowfocus", "--sync", design, "key", "ctrl+shift+c")
    params, size, mean = clipboard_png("copy_parameters", None)
    print(f"Copy Parameters: {size[0]}x{size[1]}, mean grey {mean:.2f}")
    assert size == geometry(design), (size, geometry(design))
    assert mean > 0.5, "the design window's picture is dark"

    run("xdotool", "windowfocus", "--sync", design, "key", "ctrl+alt+c")
    _, size, mean = clipboard_png("copy_plot", params)
    print(f"Copy Plot: {size[0]}x{size[1]}, mean grey {mean:.2f}")
    plot_size = geometry(plot)
    assert 0 < size[0] <= plot_size[0] and 0 < size[1] <= plot_size[1], (size, plot_size)
    # Copy Plot hands over the picture as it prints: the dark window on white
    # paper, its frame and labels in black.
    assert mean > 0.9, "the plot's picture is not drawn for paper"
    dark = float(run("convert", os.path.join(out, "copy_plot.png"), "-colorspace", "gray",
                     "-threshold", "50%", "-format", "%[fx:1-mean]", "info:").stdout)
    print(f"Copy Plot: dark share {dark:.4f}")
    assert 0.002 < dark < 0.2, "the plot's picture has no frame and labels"
    print("PASS")
