"""Summaries of many waveform files, in this process or on a dask cluster.

    table = vortan_wave.summarize(paths)                  # threads here
    table = vortan_wave.summarize(paths, client=client)   # a distributed.Client

Each file is read by path where its work runs: on a cluster, by a worker,
so the workers must see the files under the same paths (a shared file
system). Only the small result of a file travels back, never its arrays.
"""
import concurrent.futures
import math
import os
import sys
import warnings

import numpy as np

from ._core import FormatError

COLUMNS = ["file", "signal", "sweep", "points", "min", "max", "mean", "rms", "first", "last",
           "error"]
_NO_STATS = (0, math.nan, math.nan, math.nan, math.nan, math.nan, math.nan)
# A run this long or longer shows its progress bar.
PROGRESS_AFTER = 0.5


def column_stats(values):
    """(points, min, max, mean, rms, first, last) of one sweep of a signal;
    of its magnitude when it is complex."""
    if np.iscomplexobj(values):
        values = np.abs(values)
    values = np.ascontiguousarray(values, dtype=np.float64)
    n = values.shape[0]
    if n == 0:
        return _NO_STATS
    # numpy's own sums, never BLAS: a BLAS dot product sums in an order that
    # depends on its thread count, which differs between this process and a
    # dask worker, and the tables must agree to the last bit. einsum forms
    # the sum of squares in one pass with no temporary the size of the
    # signal: dask's workers return freed memory to the system at once
    # (MALLOC_TRIM_THRESHOLD_), so every such temporary there costs a fresh
    # mapping and its page faults.
    mean = float(values.mean())
    rms = math.sqrt(float(np.einsum("i,i->", values, values)) / n)
    return (n, float(values.min()), float(values.max()), mean, rms, float(values[0]),
            float(values[-1]))


def summarize_file(path, signals=None, label=None):
    """The summary rows of one file, as tuples in COLUMNS order: one per
    signal and sweep, or one error row (signal empty, the reader's message)
    when the file cannot be read. A signal asked for that the file lacks
    gives an error row of its own. The rows name the file by label (the
    path as the caller gave it), else by path."""
    from . import load

    path = os.fspath(path)
    try:
        with warnings.catch_warnings():
            # The reader's notes on a damaged but readable file are not
            # errors; the table holds what was read.
            warnings.simplefilter("ignore")
            w = load(path)
    except (FormatError, OSError, MemoryError) as e:
        return [(label or path, "", 0) + _NO_STATS + (str(e),)]
    path = label or path
    rows = []
    # A name listed twice stands for its first signal (as w[name] does).
    names = list(dict.fromkeys(w.names)) if signals is None else list(signals)
    for name in names:
        if name not in w:
            rows.append((path, name, 0) + _NO_STATS + (f"no signal {name!r} in the file",))
            continue
        values = w[name]
        matrix = values.reshape(values.shape[0], -1) if values.ndim == 2 else values[:, None]
        for sweep in range(matrix.shape[1]):
            rows.append((path, name, sweep) + column_stats(matrix[:, sweep]) + ("",))
    return rows


def _apply(fn, path):
    from . import load

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        w = load(os.fspath(path))
    return fn(w)


class _Progress:
    """A bar on standard error that shows up only for a run that lasts."""

    def __init__(self, total, enabled):
        self.bar = None
        if enabled:
            try:
                from tqdm import tqdm
            except ImportError:
                return
            self.bar = tqdm(total=total, delay=PROGRESS_AFTER, file=sys.stderr, unit="file",
                            leave=False)

    def step(self):
        if self.bar is not None:
            self.bar.update(1)

    def close(self):
        if self.bar is not None:
            self.bar.close()


def _threads():
    return max(1, min(32, os.cpu_count() or 1))


def _run_here(fn, args, progress):
    """fn(*a) for every a, on threads of this process (the loads release the
    interpreter); results in order. Ctrl+C cancels what has not started."""
    results = [None] * len(args)
    bar = _Progress(len(args), progress)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=_threads())
    try:
        futures = {pool.submit(fn, *a): i for i, a in enumerate(args)}
        for future in concurrent.futures.as_completed(futures):
            i = futures[future]
            try:
                results[i] = future.result()
            except Exception as e:  # noqa: BLE001 - handed back in its place
                results[i] = e
            bar.step()
    finally:
        bar.close()
        pool.shutdown(wait=True, cancel_futures=True)
    return results


def _run_on(client, fn, args, progress):
    """fn(*a) for every a as tasks of the cluster; results in order, an
    exception in place of a task that failed. A worker that dies has its
    tasks run again elsewhere by the scheduler; each task's result is taken
    once, so nothing is lost or counted twice."""
    from distributed import as_completed

    columns = list(zip(*args)) if args else []
    futures = client.map(fn, *columns, pure=False) if args else []
    index = {f.key: i for i, f in enumerate(futures)}
    results = [None] * len(futures)
    bar = _Progress(len(futures), progress)
    try:
        for future in as_completed(futures):
            i = index[future.key]
            try:
                results[i] = future.result()
            except Exception as e:  # noqa: BLE001 - handed back in its place
                results[i] = e
            bar.step()
    except BaseException:
        client.cancel(futures)
        raise
    finally:
        bar.close()
    return results


def _where(path):
    """The path a file is opened by, whether a client is given or not:
    absolute, as a cluster's workers may run in another folder (the file
    system is shared, the working folder not), and on this machine's threads
    too, so that the readers' messages, which quote it, are the same wherever
    the run goes."""
    return os.path.abspath(path)


def _run(client, fn, args, progress):
    if client is None:
        return _run_here(fn, args, progress)
    return _run_on(client, fn, args, progress)


def summarize(paths, client=None, signals=None, progress=False):
    """A pandas DataFrame of every file's signals, one row per file, signal
    and sweep: file, signal, sweep, points, min, max, mean, rms, first, last
    (of the magnitude for complex signals) and error (empty, or for a file
    that cannot be read one row with signal empty and the reader's message).

    Without a client the files are read on threads of this process; with a
    distributed.Client each is read and reduced on a worker, by path. Rows
    come in the order of paths, then of the file's signals, then sweeps.
    signals limits the rows to those names. progress shows a bar on standard
    error for a run of more than half a second.
    """
    import pandas as pd

    paths = [os.fspath(p) for p in paths]
    signals = list(signals) if signals is not None else None
    results = _run(client, summarize_file, [(_where(p), signals, p) for p in paths],
                   progress)
    rows = []
    for path, result in zip(paths, results):
        if isinstance(result, BaseException):
            # The file took its worker down (more than the scheduler allows)
            # or the task was lost: its error row says so.
            rows.append((path, "", 0) + _NO_STATS + (f"{type(result).__name__}: {result}",))
        else:
            rows.extend(result)
    frame = pd.DataFrame.from_records(rows, columns=COLUMNS)
    return frame.astype({"sweep": "int64", "points": "int64", "min": "float64",
                         "max": "float64", "mean": "float64", "rms": "float64",
                         "first": "float64", "last": "float64"})


def map_files(fn, paths, client=None, progress=False):
    """[fn(vortan_wave.load(path)) for path in paths], each call made where its
    file is loaded: on threads here, or on a worker of client. A file that
    cannot be loaded, or a call that raises, gives its exception in its place;
    the rest completes. On a cluster fn and its results must pickle."""
    paths = [os.fspath(p) for p in paths]
    return _run(client, _apply, [(fn, _where(p)) for p in paths], progress)
