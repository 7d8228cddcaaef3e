"""Waveforms.to_pandas for every format: indexed by the independent variable
(a MultiIndex of sweep and row where a file is swept), complex signals
complex, and the columns the arrays' own memory where numpy allows."""
import numpy as np
import pytest

import vortan_wave

pd = pytest.importorskip("pandas")
from conftest import block_ramp, hspice_bytes, write_block


def shares(frame, column, array):
    return np.shares_memory(frame[column].to_numpy(), array)


@pytest.mark.parametrize("bits", [32, 64])
def test_block_file(tmp_path, bits):
    path = write_block(tmp_path / "b.bin", bits, "current", 300, ["TIME", "a", "b"])
    w = vortan_wave.load(path)
    frame = w.to_pandas()
    assert frame.index.name == "TIME" and list(frame.columns) == ["a", "b"]
    np.testing.assert_array_equal(frame.index.to_numpy(), block_ramp(300, 3)[:, 0])
    np.testing.assert_array_equal(frame["b"].to_numpy(), w["b"])
    assert shares(frame, "a", w["a"]) and shares(frame, "b", w["b"])


def test_ngspice_transient_and_ac(ngspice_runs):
    w = vortan_wave.load(ngspice_runs["tran"])
    frame = w.to_pandas()
    assert frame.index.name == "TIME" and list(frame.columns) == w.names[1:]
    assert all(shares(frame, n, w[n]) for n in w.names[1:])
    w = vortan_wave.load(ngspice_runs["ac"])
    frame = w.to_pandas()
    assert frame.index.name == "FREQUENCY"
    assert frame["out"].dtype == np.complex128
    np.testing.assert_array_equal(frame["out"].to_numpy(), w["out"])
    assert shares(frame, "out", w["out"])


def test_ngspice_nested_dc_is_sweep_and_row(ngspice_runs):
    w = vortan_wave.load(ngspice_runs["dc"])
    frame = w.to_pandas()
    assert frame.index.names == ["sweep", "row"] and len(frame) == 15
    assert list(frame.columns) == w.names
    np.testing.assert_array_equal(frame.loc[2]["b"].to_numpy(), [2.0] * 5)
    np.testing.assert_array_equal(frame.xs(3, level="row")["in"].to_numpy(), [0.75] * 3)


def test_hspice_swept_and_ac(tmp_path, swept_hspice):
    w = vortan_wave.load(swept_hspice)
    frame = w.to_pandas()
    assert frame.index.names == ["sweep", "row"] and list(frame.columns) == w.names
    for n in w.names:
        np.testing.assert_array_equal(frame[n].to_numpy(), w[n].reshape(-1, order="F"))
    rows = np.array([[10.0 * (j + 1), 0.5 * j, -0.25 * j, 2.0] for j in range(7)])
    path = tmp_path / "ac.ac0"
    path.write_bytes(hspice_bytes(["HERTZ", "v(out)", "i(x)"], ["2", "1", "8"], [rows.ravel()],
                                  num_main_vars=2))
    frame = vortan_wave.load(path).to_pandas()
    assert frame.index.name == "HERTZ" and frame["v(out)"].dtype == np.complex128
    np.testing.assert_array_equal(frame["v(out)"].to_numpy(), rows[:, 1] + 1j * rows[:, 2])
    assert frame["i(x)"].dtype == np.float64


def test_a_frame_outlives_its_waveforms(tmp_path):
    path = write_block(tmp_path / "b.bin", 64, "current", 1000, ["TIME", "a"])
    frame = vortan_wave.load(path).to_pandas()
    pd.testing.assert_series_equal(frame["a"], pd.Series(block_ramp(1000, 2)[:, 1], name="a",
                                                         index=frame.index))
