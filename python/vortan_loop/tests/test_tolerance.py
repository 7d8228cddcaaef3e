"""Monte Carlo of part tolerances: the draws, the read-outs against the
batch's, the first-order check, determinism and the refusals."""
import math

import numpy as np
import pandas as pd
import pytest

from conftest import GAINS


def test_zero_tolerance_gives_the_rounded_parts_and_their_readouts(vl, order3):
    df = vl.tolerance(order3, GAINS[2], r_tol=0.0, c_tol=0.0, n=3)
    report = order3.parts(**GAINS[2])
    for name, value in report["parts_rounded"].items():
        assert (df[name] == value).all()
    assert (df["fc"] == report["fc_rounded"]).all()
    assert (df["phase_margin"] == report["phase_margin_rounded"]).all()
    assert "jitter_band_fs" not in df.columns


def test_noise_design_reads_the_band_jitter(vl, noise2):
    df = vl.tolerance(noise2, dict(GAINS[2], r_series="none", c_series="none"), r_tol=0.0,
                      c_tol=0.0, n=2)
    report = noise2.parts(**GAINS[2], r_series="none", c_series="none")
    # The report reads the synthesised loop, the table the loop of its
    # parts: equal but for the inverse formulas' rounding.
    assert df["jitter_band_fs"].to_numpy() == pytest.approx(report["jitter_band_fs"], rel=1e-9)
    assert df["lock_time_s"].to_numpy() == pytest.approx(report["lock_time_s"], rel=1e-9)
    assert df["fc"].to_numpy() == pytest.approx(report["fc"], rel=1e-9)


def test_draws_stay_within_the_tolerances(vl, order3):
    df = vl.tolerance(order3, GAINS[2], r_tol=0.01, c_tol=0.05, n=4000, seed=7)
    nominal = order3.parts(**GAINS[2])["parts_rounded"]
    for name, value in nominal.items():
        ratio = df[name] / value - 1
        tol = 0.05 if name.startswith("C") else 0.01
        assert ratio.abs().max() <= tol * (1 + 1e-12)
        # Uniform on +-tol: the spread is tol/sqrt(3).
        assert ratio.std() == pytest.approx(tol / math.sqrt(3), rel=0.05)
    normal = vl.tolerance(order3, GAINS[2], r_tol=0.03, c_tol=0.03, dist="normal", n=4000)
    assert (normal["R2"] / nominal["R2"] - 1).std() == pytest.approx(0.01, rel=0.05)


def test_first_order_spread_of_fc(vl, order3):
    # Unrounded parts, so the sensitivities are those of the drawn set.
    inputs = dict(GAINS[2], r_series="none", c_series="none")
    tol = 0.001
    df = vl.tolerance(order3, inputs, r_tol=tol, c_tol=tol, dist="normal", n=20000, seed=3)
    sens = order3.parts(**inputs)["sensitivities"]
    sigma = tol / 3
    predicted = math.sqrt(sum((s["fc"] * sigma) ** 2 for s in sens.values()))
    spread = np.log(df["fc"]).std()
    assert spread == pytest.approx(predicted, rel=0.05)


def test_sample_depends_only_on_seed_and_index(vl, order3):
    whole = vl.tolerance(order3, GAINS[2], n=30, seed=11)
    head = vl.tolerance(order3, GAINS[2], n=20, seed=11)
    pd.testing.assert_frame_equal(whole.iloc[:20], head, check_exact=True)
    threads = vl.tolerance(order3, GAINS[2], n=30, seed=11, threads=4)
    pd.testing.assert_frame_equal(whole, threads, check_exact=True)
    other = vl.tolerance(order3, GAINS[2], n=30, seed=12)
    assert not (other["R2"] == whole["R2"]).any()


def test_limits_give_pass_and_yield(vl, order3):
    df = vl.tolerance(order3, GAINS[2], n=2000,
                      limits={"phase_margin": (None, 36.0), "fc": (7000.0, None)})
    expected = (df["phase_margin"] <= 36.0) & (df["fc"] >= 7000.0)
    assert (df["pass"] == expected).all()
    assert df.attrs["yield"] == expected.mean()
    assert 0 < df.attrs["yield"] < 1


BAD = [
    (dict(r_tol=-0.01), "r_tol"),
    (dict(c_tol=float("nan")), "c_tol"),
    (dict(n=0), "n must be"),
    (dict(dist="lognormal"), "dist"),
    (dict(seed=-1), "seed"),
    (dict(limits={"jitter_band_fs": (None, 100.0)}), "jitter_band_fs"),
    (dict(limits={"fc": 5.0}), "low, high"),
]


@pytest.mark.parametrize("kwargs,message", BAD)
def test_bad_inputs_raise(vl, order3, kwargs, message):
    with pytest.raises(ValueError, match=message):
        vl.tolerance(order3, GAINS[2], **kwargs)


def test_missing_or_unknown_parts_inputs_raise(vl, order3):
    with pytest.raises(ValueError, match="no parts to draw"):
        vl.tolerance(order3, {"kv": 1e7})
    with pytest.raises(ValueError, match="no entry field or parts input of that name"):
        vl.tolerance(order3, dict(GAINS[2], R7=1e3))
