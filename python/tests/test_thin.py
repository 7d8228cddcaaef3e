"""vortan_wave.thin against the peak_thin host extension (through Octave):
thinning copies values and computes none, so the match is bit for bit,
down to the sign of a zero and the place of a NaN."""
import numpy as np
import pytest

import vortan_wave


def traces():
    rng = np.random.default_rng(7)
    x = np.linspace(0.0, 1.0, 100_003)
    y = np.sin(40 * x) + 0.1 * rng.standard_normal(x.size)
    y_nan = y.copy()
    y_nan[[5, 777, 50_000]] = np.nan
    y_zero = np.where(np.abs(y) < 0.05, -0.0, y)
    two = np.column_stack([y, np.cos(3 * x)])
    return {
        "noisy sine": (x, y),
        "with NaNs": (x, y_nan),
        "signed zeros": (x, y_zero),
        "two columns": (x, two),
        "just over 8000 rows": (x[:8001], y[:8001]),
    }


TRACES = traces()


def mex_thin(octave, x, y):
    """peak_thin's x_new and y_new, one after the other, column-major."""
    folder = octave.folder
    (folder / "x.bin").write_bytes(np.asarray(x, dtype=np.float64).tobytes(order="F"))
    (folder / "y.bin").write_bytes(np.asarray(y, dtype=np.float64).tobytes(order="F"))
    octave("""
fx = fopen('x.bin'); x = fread(fx, Inf, 'double'); fclose(fx);
fy = fopen('y.bin'); y = reshape(fread(fy, Inf, 'double'), rows(x), []); fclose(fy);
[a, b] = peak_thin(x, y);
f = fopen('out.bin', 'w'); fwrite(f, [a(:); b(:)], 'double'); fclose(f);
""")
    return np.fromfile(folder / "out.bin", dtype=np.float64)


@pytest.mark.parametrize("trace", list(TRACES))
def test_thin_equals_peak_thin(octave, trace):
    x, y = TRACES[trace]
    a, b = vortan_wave.thin(x, y, 4000)
    expected = mex_thin(octave, x, y)
    got = np.concatenate([a.reshape(-1, order="F"), b.reshape(-1, order="F")])
    assert got.shape == expected.shape
    assert np.array_equal(got.view(np.uint64), expected.view(np.uint64))
    assert a.shape == (4000,) and b.shape == ((4000,) if y.ndim == 1 else (4000, 2))


@pytest.mark.parametrize("x, y, points", [
    (np.arange(8000.0), np.arange(8000.0), 4000),           # 8000 rows or fewer
    (np.tile(np.arange(5000.0), 2), np.ones(10_000), 4000),  # x starts over: two sweeps
    (np.arange(40.0), np.arange(40.0), 20),                  # 40 rows: two per point
])
def test_traces_left_alone_come_back_as_given(x, y, points):
    a, b = vortan_wave.thin(x, y, points)
    assert a is x and b is y


def test_any_width_keeps_every_peak():
    x = np.arange(1_000_000.0)
    y = np.zeros_like(x)
    y[123_457] = 5.0
    y[876_543] = -7.0
    a, b = vortan_wave.thin(x, y, 640)
    assert a.shape == b.shape == (640,)
    assert b.max() == 5.0 and b.min() == -7.0
    assert np.all(np.diff(a) >= 0)


def test_bad_shapes_are_refused():
    with pytest.raises(ValueError):
        vortan_wave.thin(np.arange(10.0), np.arange(11.0), 4)
    with pytest.raises(ValueError):
        vortan_wave.thin(np.zeros((2, 2, 2)), np.zeros((2, 2, 2)), 4)
