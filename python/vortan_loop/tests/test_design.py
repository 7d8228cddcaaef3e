"""Designs from the window's inputs: results, cases and their curves, and
the checks' dialogs as DesignError."""
import numpy as np
import pytest

from conftest import DESIGNS


def test_blank_fields_are_none_and_cases_follow_the_lists(vl):
    r = vl.design(**dict(DESIGNS["order3"], order=2, alter_K=[1.0, 1.3], pole1=[1e5, 2e5]))
    assert r.Qp is None and r.fz is not None and r.K > 0
    assert r.report["qp_value"] == ""
    # Every drawn case is there, more than the nominal one alone.
    plain = vl.design(**dict(DESIGNS["order3"], order=2))
    assert len(r.cases) == r.report["cases"] > len(plain.cases) == 1
    t1 = vl.design(**DESIGNS["type1"])
    assert t1.fz is None and t1.Qp is None and t1.loop_type == 1


def test_curves_agree_with_each_other(order3, noise2):
    case = order3.cases[0]
    poles = case.poles
    assert poles.dtype == complex and len(poles) == 4
    # A type-2 loop follows its reference at DC; its step settles to 1.
    assert abs(case.transfer([1e-3])[0] - 1) < 1e-6
    h = case.transfer(np.logspace(2, 6, 50))
    assert h.shape == (50,) and abs(h[-1]) < 1e-2
    assert case.step([0.5]) == pytest.approx([1.0], abs=1e-3)
    # Near a pole the gain is large; the poles are in rad/s.
    near = poles[np.argmax(poles.imag)]
    assert abs(case.transfer([abs(near.imag) / (2 * np.pi)])[0]) > 1
    spectra = noise2.cases[0].noise()
    assert spectra["f"].shape == spectra["total"].shape
    # The noise plot's jitter is the window's jitter field.
    assert spectra["jitter_fs"] == noise2.report["jitter_min"]
    with pytest.raises(IndexError):
        order3.cases[0]._run.poles(5)


CHECKS = [
    (dict(DESIGNS["order3"], fz_fo=None), "fz"),
    (dict(DESIGNS["order3"], fo=-5.0), "fo"),
    (dict(DESIGNS["noise2"], ref_freq="[]"), "ref"),
]


@pytest.mark.parametrize("inputs,word", CHECKS)
def test_failed_checks_raise_the_dialog(vl, inputs, word):
    inputs = {k: v for k, v in inputs.items() if v is not None}
    if "fz_fo" not in inputs and word == "fz":
        inputs["fz_fo"] = "[]"
    with pytest.raises((vl.DesignError, ValueError)) as e:
        vl.design(**inputs)
    assert word in str(e.value).lower()


def test_bad_names_and_values(vl):
    with pytest.raises(TypeError, match="no input named 'fq'"):
        vl.design(fq=1)
    with pytest.raises(ValueError, match="shape"):
        vl.design(shape="chebby")
    with pytest.raises(ValueError, match="plot"):
        vl.design(plot="bode")
    with pytest.raises(ValueError, match="cannot read"):
        vl.open("/nonexistent/design.mat")
    with pytest.raises(ValueError, match="no entry field or parts input"):
        vl.design(**DESIGNS["order3"]).parts(icq=1e-3)


def test_every_parts_input_of_the_table_is_taken(vl, order3):
    rows = vl.parts_inputs()
    names = [row["name"] for row in rows]
    assert {"icp", "kv", "kd", "topology", "free", "r_series", "c_series", "lock_tol"} <= set(names)
    # Each input typed as its default text changes nothing.
    defaults = {row["name"]: row["default"] for row in rows}
    given = dict(defaults, icp="1e-3", kv="1e7")
    assert order3.parts(**given) == order3.parts(icp=1e-3, kv=1e7)
