"""The command line, run as a user runs it: info's report, csv's table read
back with numpy (17 digits bring every double back exactly), and plot's
figures, which must hold more than a blank page."""
import os
import subprocess
import sys

import numpy as np
import pytest

import vortan_wave
from conftest import write_block


def run(*args, check=True):
    return subprocess.run([sys.executable, "-m", "vortan_wave", *args], capture_output=True,
                          text=True, check=check, env=dict(os.environ))


def test_info(ngspice_runs):
    out = run("info", ngspice_runs["ac"]).stdout
    assert "format: ngspice" in out and "analysis: ac" in out
    assert "points: 13" in out and "sweeps: 1" in out
    assert "  FREQUENCY (real)" in out and "  out (complex)" in out


def test_info_of_a_refused_file(hspice_dir):
    result = run("info", os.path.join(hspice_dir, "test_2001.tr0"), check=False)
    assert result.returncode == 1 and "wrong binary format" in result.stderr


@pytest.mark.parametrize("run_name, signals", [("tran", []), ("ac", ["out"]), ("dc", ["out"])])
def test_csv_round_trip(ngspice_runs, tmp_path, run_name, signals):
    out = tmp_path / "t.csv"
    run("csv", ngspice_runs[run_name], *signals, "-o", str(out))
    w = vortan_wave.load(ngspice_runs[run_name])
    table = np.genfromtxt(out, delimiter=",", names=True, deletechars="")
    header = out.read_text().splitlines()[0].split(",")
    assert header[0] == w.names[0]
    np.testing.assert_array_equal(table[header[0]], w[w.names[0]].reshape(-1, order="F"))
    for name in signals or w.names[1:]:
        values = w[name].reshape(-1, order="F")
        if np.iscomplexobj(values):
            np.testing.assert_array_equal(table[name + ".re"] + 1j * table[name + ".im"], values)
        else:
            np.testing.assert_array_equal(table[name], values)
    if w.sweeps > 1:
        np.testing.assert_array_equal(table["sweep"], np.repeat(np.arange(w.sweeps), w.points))


def test_csv_to_standard_output(tmp_path):
    path = write_block(tmp_path / "b.bin", 64, "current", 3, ["TIME", "a"])
    assert run("csv", path).stdout.splitlines() == ["TIME,a", "-3,-2.75", "-2.5,-2.25",
                                                    "-2,-1.75"]


def nonblank_fraction(png):
    import matplotlib.image
    pixels = matplotlib.image.imread(png)[..., :3]
    return np.mean(np.any(pixels < 0.9, axis=-1))


@pytest.mark.parametrize("run_name, signal", [("tran", "out"), ("ac", "out"), ("dc", "out")])
def test_plot_png(ngspice_runs, tmp_path, run_name, signal):
    pytest.importorskip("matplotlib")
    png = tmp_path / "f.png"
    run("plot", ngspice_runs[run_name], signal, "-o", str(png))
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert nonblank_fraction(png) > 0.01


def test_plot_long_trace_svg_and_pdf(tmp_path):
    pytest.importorskip("matplotlib")
    path = write_block(tmp_path / "long.bin", 32, "current", 200_000, ["TIME", "a"])
    svg = tmp_path / "f.svg"
    pdf = tmp_path / "f.pdf"
    run("plot", path, "a", "-o", str(svg))
    run("plot", path, "a", "-o", str(pdf))
    assert b"<svg" in svg.read_bytes()[:400]
    assert pdf.read_bytes()[:5] == b"%PDF-"
    # Thinned to the figure's width: far fewer points than the trace holds.
    assert svg.stat().st_size < 400_000


def test_plot_unknown_signal(ngspice_runs, tmp_path):
    result = run("plot", ngspice_runs["tran"], "nope", "-o", str(tmp_path / "f.png"), check=False)
    assert result.returncode != 0 and "no signal nope" in result.stderr


@pytest.mark.parametrize("run_name, args, labels", [
    ("tran", [], ["Voltage (V)", "Time (s)"]),
    ("ac", [], ["Magnitude (dB)", "Phase (degrees)", "Frequency (Hz)"]),
    ("ac", ["--lin"], ["Magnitude (V)", "Phase (degrees)", "Frequency (Hz)"]),
], ids=["tran", "ac-db", "ac-lin"])
def test_plot_labels_and_bode(ngspice_runs, tmp_path, run_name, args, labels):
    """Axes say their quantity and unit where the file tells the signal's
    kind; an AC run is magnitude over phase, the lines the signal's own."""
    pytest.importorskip("matplotlib")
    from vortan_wave import cli

    w = vortan_wave.load(ngspice_runs[run_name])
    assert w.kinds["out"] == "voltage"
    fig = cli.figure(w, ["out"], lin="--lin" in args)
    shown = [label for ax in fig.axes for label in (ax.get_ylabel(), ax.get_xlabel()) if label]
    assert shown == labels
    if run_name == "ac":
        out = w["out"]
        top, bottom = fig.axes
        magnitude = np.abs(out) if args else 20 * np.log10(np.abs(out))
        np.testing.assert_allclose(top.lines[0].get_ydata(), magnitude)
        phase = bottom.lines[0].get_ydata()
        np.testing.assert_allclose(phase, np.degrees(np.angle(out)), atol=1e-9)
        # An RC low-pass: 0 dB and no phase well below its corner, falling
        # towards -90 degrees above it.
        assert abs(phase[0]) < 1 and -90 < phase[-1] < -80
    run("plot", ngspice_runs[run_name], "out", *args, "-o", str(tmp_path / "f.png"))
    assert nonblank_fraction(tmp_path / "f.png") > 0.01


def test_plot_labels_of_a_file_without_kinds(tmp_path):
    """The block format does not say what its signals are: the axes keep
    the names."""
    pytest.importorskip("matplotlib")
    from vortan_wave import cli

    w = vortan_wave.load(write_block(tmp_path / "b.bin", 64, "current", 3, ["TIME", "a"]))
    assert w.kinds == {"TIME": None, "a": None}
    fig = cli.figure(w, ["a"])
    assert (fig.axes[0].get_xlabel(), fig.axes[0].get_ylabel()) == ("TIME", "a")
