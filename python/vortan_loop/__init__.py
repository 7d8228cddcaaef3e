"""vortan_loop: the loop designer's engine from Python.

    import vortan_loop
    r = vortan_loop.design(order=3, shape="elliptic", loop_type=2, fo=1e4, ...)
    r = vortan_loop.open("design.mat")
    r.K, r.fp, r.fz, r.Qp, r.cases[0].poles, r.cases[0].transfer(f)
    r.parts(icp=1e-3, kv=1e7)
    df = vortan_loop.tolerance(r, {"icp": 1e-3, "kv": 1e7}, n=100000)

Every number is the batch's (loop_designer batch), run in this process.
"""
import os as _os

from . import _where

# The engine starts the program's headless window, which reads its shared
# directory; a directory the user set is the program's to judge.
_os.environ.setdefault("VORTANSHAREDHOME", _where.shared_home())

from .result import Case, DesignError, Result, design, open, parts_inputs  # noqa: E402
from .tolerance import tolerance  # noqa: E402

__all__ = ["Case", "DesignError", "Result", "design", "open", "parts_inputs", "tolerance"]
