"""Design runs: the window's inputs by readable names, the batch's report as
a result, and the cases' curves as numpy arrays."""
import json

import numpy as np

from . import _core

# Entry fields that are always there.
_FIELDS = {
    "fo": "fo_value",
    "fz_fo": "fz_over_fo_value",
    "passband_ripple": "pripple_value",
    "stopband_ripple": "sripple_value",
    "ref_freq": "ref_freq_value",
    "out_freq": "out_freq_value",
    "xmin": "xmin_value",
    "xmax": "xmax_value",
    "ymin": "ymin_value",
    "ymax": "ymax_value",
}
# Entry fields behind a toggle: the toggle is switched on before the field is
# typed into, and None switches it off.
_TOGGLED = {
    "pole1": ("par_pole1_toggle", "par_pole1_value"),
    "q1": ("par_Q_toggle", "par_Q_value"),
    "pole2": ("par_pole3_toggle", "par_pole3_value"),
    "q2": ("par_Q2_toggle", "par_Q2_value"),
    "pole3": ("par_pole4_toggle", "par_pole4_value"),
    "pole4": ("par_pole5_toggle", "par_pole5_value"),
    "zero1": ("par_zero1_toggle", "par_zero1_value"),
    "zero2": ("par_zero2_toggle", "par_zero2_value"),
    "alter_K": ("alter_k_toggle", "alter_k_value"),
    "alter_fp": ("alter_fp_toggle", "alter_fp_value"),
    "alter_fz": ("alter_fz_toggle", "alter_fz_value"),
    "alter_Qp": ("alter_qp_toggle", "alter_qp_value"),
    "ch_pump": ("ch_pump_toggle", "ch_pump_value"),
    "vco": ("vco_toggle", "vco_value"),
    "freq_offset": ("vco_toggle", "freq_offset_value"),
    "sd": ("sd_toggle", "sd_value"),
}
_SHAPES = {
    "butterworth": "butter_radio",
    "bessel": "bessel_radio",
    "chebyshev1": "cheby1_radio",
    "chebyshev2": "cheby2_radio",
    "elliptic": "elliptical_radio",
}
_PLOTS = ("pole_zero", "transfer", "step", "noise")


class DesignError(Exception):
    """A check of the design failed: the message is the dialog's text, the
    title its title."""

    def __init__(self, message, title=""):
        super().__init__(message, title)
        self.message = message
        self.title = title

    def __str__(self):
        return f"{self.title}: {self.message}" if self.title else self.message


def _text(name, value):
    """The text a user would type for a value: numbers so that they read
    back to the same double, lists as the window's [a b c]."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        raise TypeError(f"{name}: give a number, a list of numbers or a text, not {value!r}")
    if isinstance(value, (int, float, np.integer, np.floating)):
        return repr(float(value))
    try:
        values = [float(v) for v in value]
    except (TypeError, ValueError):
        raise TypeError(f"{name}: give a number, a list of numbers or a text, "
                        f"not {value!r}") from None
    return "[" + " ".join(repr(v) for v in values) + "]"


def _choice(name, value, choices):
    if value not in choices:
        raise ValueError(f"{name}: {value!r} is not one of {', '.join(map(str, choices))}")
    return choices[value]


def _recipe(design_path, inputs):
    """(design, plot, clicks, sets) of a run: what a user clicks and types,
    in the window's order."""
    inputs = dict(inputs)
    plot = inputs.pop("plot", "") or ""
    if plot and plot not in _PLOTS:
        raise ValueError(f"plot: {plot!r} is not one of {', '.join(_PLOTS)}")
    clicks, sets = [], []
    if "order" in inputs:
        n = _choice("order", inputs.pop("order"), {1: 1, 2: 2, 3: 3})
        clicks.append((f"order{n}_radio", True))
    if "shape" in inputs:
        clicks.append((_choice("shape", inputs.pop("shape"), _SHAPES), True))
    if "loop_type" in inputs:
        t = _choice("loop_type", inputs.pop("loop_type"), {1: 1, 2: 2})
        clicks.append((f"type{t}_radio", True))
    if "sd_order" in inputs:
        n = _choice("sd_order", inputs.pop("sd_order"), {1: 1, 2: 2, 3: 3, 4: 4, 5: 5})
        clicks += [("sd_order_toggle", True), (f"sd_order{n}_radio", True)]
    for name, value in inputs.items():
        if name in _TOGGLED:
            toggle, field = _TOGGLED[name]
            clicks.append((toggle, value is not None))
            if value is not None:
                sets.append((field, _text(name, value)))
        elif name in _FIELDS:
            sets.append((_FIELDS[name], _text(name, value)))
        else:
            raise TypeError(f"design: no input named {name!r}")
    return (str(design_path), plot, tuple(clicks), tuple(sets))


def _run(recipe):
    """The batch's run of a recipe; a design that raised a dialog raises
    DesignError, one that could not run ValueError (an input the field
    refused, an unreadable file)."""
    run = _core.run(*recipe)
    if run.status == 2:
        if run.error_message:
            raise DesignError(run.error_message, run.error_title)
        raise DesignError(run.said.strip())
    if run.status != 0:
        raise ValueError(run.said.strip() or "the design could not be run")
    return run


class Case:
    """One sweep case of a run (case 0 is the nominal design)."""

    def __init__(self, run, index):
        self._run = run
        self.index = index

    @property
    def poles(self):
        """The closed loop's poles in rad/s."""
        return self._run.poles(self.index)

    @property
    def zeros(self):
        """The closed loop's zeros in rad/s."""
        return self._run.zeros(self.index)

    def transfer(self, f):
        """The closed loop H(j 2 pi f), complex, at the frequencies f (Hz)."""
        f = np.asarray(f, dtype=float)
        return self._run.transfer(self.index, f)

    def step(self, t):
        """The step response at the times t (s): the step plot's samples,
        taken linearly between them."""
        t = np.asarray(t, dtype=float)
        ts, g = self._run.step(self.index, float(np.max(t)))
        return np.interp(t, ts, g)

    def noise(self):
        """The noise plot's spectra (rad^2/Hz over f in Hz, each source and
        the total), the integrated noise and the RMS jitter in fs."""
        return self._run.noise(self.index)


class Result:
    """A design run: the batch report's numbers and the drawn cases."""

    def __init__(self, recipe, run):
        self._recipe = recipe
        self._run = run
        self.report = json.loads(run.report)
        self.cases = [Case(run, i) for i in range(run.case_count())]

    K = property(lambda self: self.report["K"])
    fp = property(lambda self: self.report["fp"])
    fz = property(lambda self: self.report["fz"])
    Qp = property(lambda self: self.report["Qp"])
    order = property(lambda self: self._run.order)
    loop_type = property(lambda self: self._run.type)
    fo = property(lambda self: self._run.fo)

    def with_parts(self, parts_inputs):
        """The recipe of this design with the parts inputs typed in too."""
        design, plot, clicks, sets = self._recipe
        extra = tuple((name, _text(name, value)) for name, value in parts_inputs.items())
        return (design, plot, clicks, sets + extra)

    def parts(self, **parts_inputs):
        """The batch report of this design with these parts inputs, each
        taken as batch --set takes it (parts_inputs() lists them: icp, kv,
        kd, topology, free, r_series, c_series, band_f1, band_f2, lock_tol,
        ...): its parts, parts_rounded, loop_from_parts, fc, phase_margin,
        sensitivities, lock time and band jitter keys."""
        return json.loads(_run(self.with_parts(parts_inputs)).report)

    def __repr__(self):
        return (f"<vortan_loop.Result order={self.order} type={self.loop_type} "
                f"K={self.K} fp={self.fp} fz={self.fz} Qp={self.Qp} cases={len(self.cases)}>")


def parts_inputs():
    """The parts inputs result.parts() and tolerance() take, in the Parts
    window's order: name, label, tooltip and default text of each."""
    return _core.parts_inputs()


def design(**inputs):
    """A design from the window's inputs by name: order, shape, loop_type,
    fo, fz_fo, passband_ripple, stopband_ripple, the parasitics pole1, q1,
    pole2, q2, pole3, pole4, zero1, zero2, the alterations alter_K,
    alter_fp, alter_fz, alter_Qp (lists as the fields hold them), the noise
    sources ch_pump, vco, freq_offset, sd, sd_order, ref_freq, out_freq, the
    axis limits and plot. Inputs not given keep the window's start values."""
    recipe = _recipe("", inputs)
    return Result(recipe, _run(recipe))


def open(path, **inputs):  # noqa: A001 - the File menu's name
    """A design file as Open opens it, with inputs changed as design() takes
    them."""
    recipe = _recipe(path, inputs)
    return Result(recipe, _run(recipe))

