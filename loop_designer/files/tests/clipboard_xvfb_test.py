#!/usr/bin/env python3
"""Copy Parameters and Copy Plot put pictures on the real X clipboard.

Starts loop_designer in a private X server, chooses Edit > Copy Parameters
and Edit > Copy Plot by their keys, and reads the clipboard back with xclip
as another program would: a PNG of the design window (light), then one of
the plot window (dark), each of its window's size.

Usage: clipboard_xvfb_test.py LOOP_DESIGNER SHARED_HOME OUTPUT_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import time

program, shared_home, out = sys.argv[1:4]
for tool in ("Xvfb", "xdotool", "xclip", "convert"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} is missing")
        sys.exit(77)
os.makedirs(out, exist_ok=True)

display = next(n for n in range(200, 300)
               if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"))
env = dict(os.environ, DISPLAY=f":{display}", VORTANSHAREDHOME=shared_home)
env.pop("QT_QPA_PLATFORM", None)
xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                         "-noreset"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
app = None


def run(*args, **kw):
    return subprocess.run(args, env=env, capture_output=True, timeout=20, **kw)


def wait_for(test, what):
    for _ in range(100):
        value = test()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit(f"FAIL: {what}")


def window(title):
    def find():
        r = run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$")
        return r.stdout.split()[0].decode() if r.returncode == 0 and r.stdout.split() else None
    return wait_for(find, f"no window titled {title}")


def geometry(win):
    r = run("xdotool", "getwindowgeometry", "--shell", win)
    fields = dict(line.split("=") for line in r.stdout.decode().split())
    return int(fields["WIDTH"]), int(fields["HEIGHT"])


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


try:
    wait_for(lambda: run("xdotool", "getdisplaygeometry").returncode == 0, "Xvfb did not start")
    app = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
finally:
    if app:
        app.kill()
        app.wait()
    xvfb.kill()
    xvfb.wait()
