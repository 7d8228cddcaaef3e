"""Part tolerances by Monte Carlo over the engine's counter-based draws:
sample i depends only on (seed, i), so the table is the same however the
samples are split over threads or dask workers."""
import functools
import math
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from . import result as _result

# The fewest samples a task of a cluster run takes: fewer would spend more
# on the scheduler than on the engine.
TASK_SAMPLES = 10_000
READOUTS = ("fc", "phase_margin", "lock_time_s", "jitter_band_fs")


@functools.lru_cache(maxsize=8)
def _model(recipe):
    """The design run a recipe gives, once per process (a worker keeps it
    for every task of the same table)."""
    run = _result._run(recipe)
    if run.tolerance_error is not None:
        raise ValueError(f"tolerance: the design has no parts to draw: {run.tolerance_error}")
    return run


def _chunk(recipe, seed, first, count, r_tol, c_tol, normal):
    """Samples first .. first+count-1 as columns (a dask task)."""
    return _model(recipe).tolerance(seed, first, count, r_tol, c_tol, normal)


def _tolerance_value(name, value):
    if isinstance(value, bool) or not isinstance(value, (int, float)) \
            or not math.isfinite(value) or not 0 <= value < 1:
        raise ValueError(f"tolerance: {name} must be a number from 0 up to 1, not {value!r}")
    return float(value)


def _limits(limits, columns):
    out = {}
    for name, bounds in (limits or {}).items():
        if name not in columns:
            raise ValueError(f"tolerance: a limit on {name!r}, which the table does not have "
                             f"(it has {', '.join(columns)})")
        try:
            low, high = bounds
        except (TypeError, ValueError):
            raise ValueError(f"tolerance: the limit on {name} must be (low, high), "
                             f"None for no bound") from None
        out[name] = (None if low is None else float(low), None if high is None else float(high))
    return out


def _spans(n, size):
    """(first, count) of tasks of at least `size` samples (n >= size), in
    order."""
    tasks = max(1, n // size)
    edges = [n * k // tasks for k in range(tasks + 1)]
    return [(edges[k], edges[k + 1] - edges[k]) for k in range(tasks)]


def tolerance(result, parts_inputs, r_tol=0.01, c_tol=0.05, dist="uniform", n=10000, seed=0,
              limits=None, client=None, threads=1, progress=None):
    """A table of n boards with every part of the rounded set drawn: a
    resistor x(1 + r_tol u), a capacitor x(1 + c_tol u), u uniform on [-1, 1]
    (dist="uniform") or u = z/3 with z standard normal (dist="normal"), and
    the loop they give read out as the batch reads it: the parts by name, fc,
    phase_margin, lock_time_s and, for a noise design, jitter_band_fs.

    limits {quantity: (low, high)} (None: no bound) adds a boolean "pass"
    column and the yield to df.attrs["yield"]. client (dask.distributed)
    runs the samples in tasks of at least 10,000; threads runs them on
    threads of this process. progress(done, n) is called as samples come in.
    """
    import pandas as pd

    r_tol = _tolerance_value("r_tol", r_tol)
    c_tol = _tolerance_value("c_tol", c_tol)
    if dist not in ("uniform", "normal"):
        raise ValueError(f"tolerance: dist must be 'uniform' or 'normal', not {dist!r}")
    if isinstance(n, bool) or not isinstance(n, (int, np.integer)) or n < 1:
        raise ValueError(f"tolerance: n must be a whole number of samples, 1 or more, not {n!r}")
    if isinstance(seed, bool) or not isinstance(seed, (int, np.integer)) \
            or not 0 <= seed < 2**64:
        raise ValueError(f"tolerance: seed must be a whole number from 0 to 2**64 - 1, "
                         f"not {seed!r}")
    if not isinstance(parts_inputs, dict):
        raise TypeError("tolerance: parts_inputs must be a dict such as {'icp': 1e-3, 'kv': 1e7}")
    n, seed = int(n), int(seed)
    recipe = result.with_parts(parts_inputs)
    run = _model(recipe)
    names = list(run.part_names())
    columns = names + list(READOUTS if run.has_band() else READOUTS[:3])
    bounds = _limits(limits, columns)
    args = (seed, r_tol, c_tol, dist == "normal")

    spans = _spans(n, TASK_SAMPLES) if n >= TASK_SAMPLES else [(0, n)]
    if client is not None:
        pieces = _on_cluster(client, recipe, spans, args, progress, n)
    else:
        def one(span):
            piece = _chunk(recipe, args[0], span[0], span[1], *args[1:])
            return piece
        if threads > 1:
            spans = _spans(n, max(1, min(TASK_SAMPLES, n // threads))) if n >= threads else spans
        pieces, done = [], 0
        with ThreadPoolExecutor(max(1, int(threads))) as pool:
            for span, piece in zip(spans, pool.map(one, spans)):
                pieces.append(piece)
                done += span[1]
                if progress:
                    progress(done, n)

    data = {}
    part_values = np.concatenate([p["parts"] for p in pieces])
    for k, name in enumerate(names):
        data[name] = part_values[:, k]
    for name in columns[len(names):]:
        data[name] = np.concatenate([p[name] for p in pieces])
    df = pd.DataFrame(data, columns=columns)
    if bounds:
        ok = np.ones(n, dtype=bool)
        for name, (low, high) in bounds.items():
            values = df[name].to_numpy()
            # A board without the quantity (no crossover, not settled) fails.
            ok &= ~np.isnan(values)
            if low is not None:
                ok &= values >= low
            if high is not None:
                ok &= values <= high
        df["pass"] = ok
        df.attrs["yield"] = float(ok.mean())
        df.attrs["limits"] = bounds
    return df


def _on_cluster(client, recipe, spans, args, progress, n):
    """The tasks on a dask cluster, gathered in sample order. A task whose
    worker is lost is run again by the scheduler, so no sample is lost."""
    from distributed import as_completed

    seed, r_tol, c_tol, normal = args
    futures = [client.submit(_chunk, recipe, seed, first, count, r_tol, c_tol, normal,
                             pure=False, retries=3)
               for first, count in spans]
    place = {f.key: k for k, f in enumerate(futures)}
    pieces = [None] * len(futures)
    done = 0
    # Each result comes over once, as it is ready; a task that failed for
    # good raises here.
    for future, piece in as_completed(futures, with_results=True):
        k = place[future.key]
        pieces[k] = piece
        done += spans[k][1]
        if progress:
            progress(done, n)
    return pieces
