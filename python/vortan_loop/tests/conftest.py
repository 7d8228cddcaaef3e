"""Shared fixtures of the vortan_loop tests: the program's batch run to hold
the module against, the project's design files, and designs made here."""
import glob
import json
import os
import subprocess

import pytest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

# A third-order loop without noise (the Monte Carlo's main case), a noise
# design of order 2 with a parasitic pole, and a type-1 loop.
DESIGNS = {
    "order3": dict(order=3, shape="butterworth", loop_type=2, fo=1e4, fz_fo=0.25,
                   ref_freq=1e6, out_freq=1e8, plot="step"),
    "noise2": dict(order=2, shape="bessel", loop_type=2, fo=2e4, fz_fo=0.2, ref_freq=1e6,
                   out_freq=1e8, vco=[-100.0], freq_offset=1e5, ch_pump=[-220.0],
                   plot="noise"),
    "type1": dict(order=2, shape="butterworth", loop_type=1, fo=1e5, ref_freq=1e6,
                  out_freq=1e7, plot="transfer"),
}
GAINS = {2: {"icp": 1e-3, "kv": 1e7}, 1: {"kd": 1.0, "kv": 1e7}}


def design_files():
    """The project's design files (examples and the fuzzer's seeds)."""
    files = glob.glob(os.path.join(SOURCE, "loop_designer", "files", "examples", "*.mat"))
    files += glob.glob(os.path.join(SOURCE, "fuzz", "seeds", "*", "*.mat"))
    return sorted(files)


def batch(path, plot=None, sets=()):
    """loop_designer batch on a design file: (status, report or None)."""
    program = os.environ.get("LOOP_DESIGNER")
    if not program:
        pytest.skip("LOOP_DESIGNER is not set")
    args = [program, "batch", path]
    if plot:
        args += ["--plot", plot]
    for name, text in sets:
        args += ["--set", f"{name}={text}"]
    done = subprocess.run(args, capture_output=True, text=True, timeout=120)
    report = json.loads(done.stdout) if done.stdout.strip() else None
    return done.returncode, report


@pytest.fixture(scope="session")
def vl():
    import vortan_loop

    return vortan_loop


@pytest.fixture(scope="session")
def order3(vl):
    return vl.design(**DESIGNS["order3"])


@pytest.fixture(scope="session")
def noise2(vl):
    return vl.design(**DESIGNS["noise2"])
