"""vortan_wave.load on every format, held against the C libraries (ctypes)
and the host extensions (Octave) reading the same file.

The module and its peers run the same reader cores on the same bytes, so
values must be equal bit for bit: the tolerance is 0 ulps.
"""
import gc
import os
import subprocess
import threading

import numpy as np
import pytest

import vortan_wave
from conftest import (HSPICE_FILES, block_ramp, mex_signals, rss_bytes, write_block)

ANALYSIS_CODES = {0: "transient", 1: "ac", 2: "dc", 3: "op", 4: "noise"}


def as_columns(array):
    """A signal's values in the order the libraries hand them out."""
    return array.reshape(-1, order="F")


@pytest.mark.parametrize("run", ["tran", "ac", "dc", "op"])
def test_ngspice_equals_rawwave_lib(ngspice_runs, rawwave_lib, run):
    w = vortan_wave.load(ngspice_runs[run])
    names, values, info = rawwave_lib.load(ngspice_runs[run])
    assert w.format == "ngspice"
    assert w.names == names
    assert w.analysis == ANALYSIS_CODES[info.analysis_type]
    assert len(w) == len(names) and list(w) == names and names[-1] in w and "nothing" not in w
    for n in names:
        assert w[n].dtype == (np.complex128 if np.iscomplexobj(values[n]) else np.float64)
        np.testing.assert_array_equal(as_columns(w[n]), values[n])


@pytest.mark.parametrize("run, extension", [("tran", "pullwave"), ("ac", "pullwave"),
                                            ("dc", "pullwave")])
def test_ngspice_equals_host_extension(ngspice_runs, octave, run, extension):
    w = vortan_wave.load(ngspice_runs[run])
    mex = list(mex_signals(octave, extension, ngspice_runs[run]).values())
    assert len(mex) == len(w)
    for n, m in zip(w.names, mex):
        np.testing.assert_array_equal(w[n].reshape(m.shape, order="F"), m)
        assert w[n].ndim == 1 or w[n].shape == m.shape


def test_nested_dc_is_rows_by_sweeps(ngspice_runs):
    w = vortan_wave.load(ngspice_runs["dc"])
    # v1 0..1 in 0.25 steps inside v2 0..2 in steps of 1.
    assert all(w[n].shape == (5, 3) for n in w)
    np.testing.assert_array_equal(w["in"], np.tile(np.linspace(0, 1, 5)[:, None], (1, 3)))
    np.testing.assert_array_equal(w["b"], np.tile([0.0, 1.0, 2.0], (5, 1)))


def test_ac_is_complex_over_real_frequency(ngspice_runs):
    w = vortan_wave.load(ngspice_runs["ac"])
    assert w.analysis == "ac" and w["FREQUENCY"].dtype == np.float64
    # An RC low pass of 1 kOhm and 1 nF.
    f = w["FREQUENCY"]
    expected = 1 / (1 + 2j * np.pi * f * 1e3 * 1e-9)
    np.testing.assert_allclose(w["out"], expected, rtol=1e-9)


def test_operating_point(ngspice_runs):
    w = vortan_wave.load(ngspice_runs["op"])
    assert w.analysis == "op"
    np.testing.assert_allclose(w["out"], [1.5], rtol=1e-12)


@pytest.mark.parametrize("bits, order", [(32, "current"), (64, "current"), (32, "old"),
                                         (64, "old")])
def test_block_format_equals_binwave_lib(tmp_path, binwave_lib, bits, order):
    names = ["TIME", "v(out)", "i.r1", "x"]
    path = write_block(tmp_path / "f.bin", bits, order, 3000, names)
    w = vortan_wave.load(path)
    lib_names, values, _ = binwave_lib.load(path)
    assert w.format == "block" and w.analysis is None
    assert w.names == names == lib_names
    ramp = block_ramp(3000, len(names))
    for j, n in enumerate(names):
        np.testing.assert_array_equal(w[n], values[n])
        np.testing.assert_array_equal(w[n], ramp[:, j])


def test_block_format_equals_host_extension(tmp_path, octave):
    names = ["TIME", "a", "b"]
    path = write_block(tmp_path / "f.bin", 64, "current", 2500, names)
    w = vortan_wave.load(path)
    mex = list(mex_signals(octave, "pullwave_vortan", path).values())
    for n, m in zip(w.names, mex):
        np.testing.assert_array_equal(w[n], m.ravel())


@pytest.mark.parametrize("name", HSPICE_FILES)
def test_hspice_equals_host_extension(hspice_dir, octave, name):
    path = os.path.join(hspice_dir, name)
    w = vortan_wave.load(path)
    mex = list(mex_signals(octave, "pullwave", path).values())
    assert w.format == "hspice"
    assert len(mex) == len(w) + len(w.sweep_values)
    for n, m in zip(w.names, mex):
        np.testing.assert_array_equal(w[n].reshape(m.shape, order="F"), m)
    for (n, v), m in zip(w.sweep_values.items(), mex[len(w):]):
        np.testing.assert_array_equal(v, m.ravel())


@pytest.mark.parametrize("name, analysis, points, complex_signals", [
    ("test_9601.tr0", "transient", 2605, False),
    ("test_9601.ac0", "ac", 41, True),
    ("test_9601.sw0", "dc", 10, False),
])
def test_hspice_fixtures(hspice_dir, name, analysis, points, complex_signals):
    w = vortan_wave.load(os.path.join(hspice_dir, name))
    assert w.analysis == analysis
    assert w.points == points and len(w) == 5
    assert all(np.iscomplexobj(w[n]) == complex_signals for n in w.names[1:])
    assert np.all(np.diff(w[w.names[0]]) >= 0)


def test_swept_hspice_is_rows_by_sweeps(swept_hspice):
    w = vortan_wave.load(swept_hspice)
    assert w.names == ["TIME", "v(out)", "i(vdd)"] and w.analysis == "transient"
    assert list(w.sweep_values) == ["sw_temp"]
    np.testing.assert_array_equal(w.sweep_values["sw_temp"], [25.0, 75.5])
    for k, n in enumerate(w.names):
        expected = np.arange(10)[:, None] * 4.0 + np.array([0.0, 1000.0]) + k * 0.25
        assert w[n].shape == (10, 2)
        np.testing.assert_array_equal(w[n], expected)


def test_swept_hspice_equals_host_extension(swept_hspice, octave):
    w = vortan_wave.load(swept_hspice)
    mex = list(mex_signals(octave, "pullwave", swept_hspice).values())
    for n, m in zip(w.names, mex):
        np.testing.assert_array_equal(w[n], m)
    np.testing.assert_array_equal(w.sweep_values["sw_temp"], mex[-1].ravel())


def test_hspice_2001_is_refused_with_its_message(hspice_dir):
    with pytest.raises(vortan_wave.FormatError) as e:
        vortan_wave.load(os.path.join(hspice_dir, "test_2001.tr0"))
    assert isinstance(e.value, ValueError)
    assert "wrong binary format" in str(e.value)
    assert "the input file is version '0000'" in str(e.value)


def test_arrays_are_the_module_buffers(ngspice_runs):
    w = vortan_wave.load(ngspice_runs["tran"])
    a = w["out"]
    copy = a.copy()
    assert not a.flags.owndata and a.base is not None
    assert a.flags.c_contiguous and a.dtype == np.float64
    # The array outlives the Waveforms it came from, with its values intact.
    del w
    gc.collect()
    np.testing.assert_array_equal(a, copy)


def test_arrays_free_their_memory(tmp_path):
    path = write_block(tmp_path / "big.bin", 64, "current", 400_000, ["TIME", "a", "b", "c"])
    first = vortan_wave.load(path)  # the allocator's own pools settle first
    del first
    gc.collect()
    before = rss_bytes()
    for _ in range(20):
        w = vortan_wave.load(path)
        assert w["c"][-1] == block_ramp(400_000, 4)[-1, 3]
        del w
        gc.collect()
    # 20 loads of 12.8 MB of arrays each would hold 256 MB if nothing were freed.
    assert rss_bytes() - before < 40 << 20


def test_parallel_loads_in_threads(ngspice_runs, tmp_path):
    block = write_block(tmp_path / "p.bin", 32, "current", 5000, ["TIME", "a", "b"])
    paths = [ngspice_runs["tran"], ngspice_runs["ac"], block, ngspice_runs["dc"]] * 4
    expected = [vortan_wave.load(p) for p in paths]
    results = [None] * len(paths)
    errors = []

    def work(i):
        try:
            results[i] = vortan_wave.load(paths[i])
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(paths))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    for got, want in zip(results, expected):
        assert got.names == want.names
        for n in want.names:
            np.testing.assert_array_equal(got[n], want[n])


def test_load_releases_the_interpreter(tmp_path):
    # 128 MB of values: each load takes tens of milliseconds, in which a
    # thread that ticks every half millisecond ticks dozens of times if the
    # interpreter is free, and at most once per load if the load holds it.
    path = write_block(tmp_path / "big.bin", 64, "current", 4_000_000, ["TIME", "a", "b", "c"])
    loads = 3
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(1)
            stop.wait(0.0005)

    t = threading.Thread(target=ticker)
    t.start()
    try:
        before = len(ticks)
        for _ in range(loads):
            vortan_wave.load(path)
        during = len(ticks) - before
    finally:
        stop.set()
        t.join()
    assert during > 5 * loads
