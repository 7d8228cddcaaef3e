"""The module's numbers are the batch's, to the last bit, for every design
file of the project, every plot kind, with and without the parts and with
entry fields changed."""
import pytest

from conftest import batch, design_files

PLOTS = [None, "pole_zero", "transfer", "step", "noise"]
# Parts inputs of both loop types (one of each pair is refused, which the
# report says too), other series, topology and lock tolerance.
PARTS = [(), (("icp", "1e-3"), ("kv", "1e7")), (("kd", "0.5"), ("kv", "2e6")),
         (("kd", "2"), ("kv", "3e7"), ("r_series", "E24"), ("c_series", "none"),
          ("lock_tol", "1e-2"), ("topology", "passive"), ("band_f1", "1e4"))]
# Entry fields typed in by the module (fo, out_freq) as the batch's --set does.
FIELDS = {(): {}, (("fo_value", "3.3e5"), ("out_freq_value", "2.5e7")):
          {"fo": 3.3e5, "out_freq": 2.5e7}}


def same_run(vl, path, plot, fields, sets):
    """One comparison; False when the batch could not run the design."""
    status, report = batch(path, plot, fields + sets)
    kwargs = dict(FIELDS[fields], **({"plot": plot} if plot else {}))
    if status == 1:
        with pytest.raises(ValueError):
            vl.open(path, **kwargs).parts(**dict(sets))
        return False
    if status == 2:
        with pytest.raises(vl.DesignError) as e:
            vl.open(path, **kwargs).parts(**dict(sets))
        assert (e.value.title, e.value.message) == \
            (report["dialogs"][-1]["title"], report["dialogs"][-1]["message"])
        return True
    r = vl.open(path, **kwargs)
    got = r.parts(**dict(sets)) if sets else r.report
    # Dict equality compares every float exactly.
    assert got == report, (path, plot, fields, sets)
    assert (r.K, r.fp, r.fz, r.Qp) == tuple(report[k] for k in ("K", "fp", "fz", "Qp"))
    assert len(r.cases) == report["cases"]
    return True


@pytest.mark.parametrize("path", design_files())
def test_reports_equal_the_batch(vl, path):
    compared = sum(same_run(vl, path, plot, fields, sets)
                   for plot in PLOTS for fields in FIELDS for sets in PARTS)
    assert compared == len(PLOTS) * len(FIELDS) * len(PARTS)
