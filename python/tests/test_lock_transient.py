"""The transient a lock simulation saves, loaded through every reader of the
suite's block format: vortan_wave, binwave_lib (ctypes) and pullwave_vortan
(Octave). Each must give back the rows the simulation handed out, bit for
bit (0 ulps): the file stores doubles and no reader converts them."""
import os
import subprocess

import numpy as np
import pytest

import vortan_wave
from conftest import mex_signals

NAMES = ["TIME", "FOUT", "VTUNE", "PHERR"]


@pytest.fixture(scope="module")
def transient(tmp_path_factory):
    writer = os.environ.get("LOCK_TRANSIENT_WRITER", "")
    if not os.path.exists(writer):
        pytest.skip("lock_transient_writer is not built")
    path = tmp_path_factory.mktemp("lock") / "jump.9602"
    subprocess.run([writer, str(path)], check=True)
    rows = np.fromfile(str(path) + ".rows", dtype="<f8").reshape(-1, 4)
    return str(path), rows


def test_the_simulation_wrote_a_jump_with_slips_and_edges(transient):
    _, rows = transient
    time = rows[:, 0]
    assert np.all(np.diff(time) >= 0)
    # Period rows end on reference edges; edge rows lie between them.
    on_edges = np.isclose(time * 25e6, np.round(time * 25e6), rtol=0, atol=1e-6)
    assert on_edges.sum() >= 3000 and (~on_edges).sum() > 1000
    # The phase error wraps past 2 pi: cycles slipped.
    assert rows[:, 3].max() > 2 * np.pi


def test_vortan_wave_loads_it(transient):
    path, rows = transient
    w = vortan_wave.load(path)
    assert w.names == NAMES
    for i, name in enumerate(NAMES):
        np.testing.assert_array_equal(np.asarray(w[name]).reshape(-1), rows[:, i])


def test_binwave_lib_loads_it(transient, binwave_lib):
    path, rows = transient
    names, values, info = binwave_lib.load(path)
    assert names == NAMES and info.num_samples == len(rows)
    for i, name in enumerate(NAMES):
        np.testing.assert_array_equal(values[name], rows[:, i])


def test_pullwave_vortan_loads_it(transient, octave):
    path, rows = transient
    signals = mex_signals(octave, "pullwave_vortan", path)
    assert list(signals) == NAMES
    for i, name in enumerate(NAMES):
        np.testing.assert_array_equal(signals[name].reshape(-1), rows[:, i])
