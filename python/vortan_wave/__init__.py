"""Waveform files (block format, HSPICE post format, ngspice raw) as numpy arrays.

    import vortan_wave
    w = vortan_wave.load("run.raw")
    print(w.names, w["v(out)"].max())
"""
import os
import warnings

from ._core import FormatError, thin
from ._core import load as _load

__all__ = ["FormatError", "Waveforms", "load", "map_files", "summarize", "thin"]


class Waveforms:
    """The signals of one file, by name in file order.

    w[name] is a numpy array: 1-D, or rows x sweeps for swept HSPICE results
    and nested ngspice DC runs; complex for AC. analysis is "transient",
    "ac", "dc", "op" or "noise" where the file says so (else None),
    sweep_values maps each HSPICE sweep parameter to its values, and kinds
    maps each signal to "time", "frequency", "voltage" or "current" where
    the file says what it is (the SPICE formats do), else None.

    A name that a file lists twice stands for the first signal of that name,
    as lssig/evalsig of the C libraries have it; names lists every one.
    """

    def __init__(self, path, loaded):
        self.path = path
        self.format = loaded["format"]
        self.analysis = loaded["analysis"]
        self.names = list(loaded["names"])
        self._signals = list(loaded["arrays"])
        self._arrays = {}
        self.kinds = {}
        for name, array, kind in zip(self.names, self._signals, loaded["kinds"]):
            self._arrays.setdefault(name, array)
            self.kinds.setdefault(name, kind)
        self.sweep_values = {}
        for name, array in zip(loaded["sweep_names"], loaded["sweep_arrays"]):
            self.sweep_values.setdefault(name, array)

    def __getitem__(self, name):
        try:
            return self._arrays[name]
        except KeyError:
            raise KeyError(f"{name!r} is not a signal of {self.path}") from None

    def __len__(self):
        return len(self.names)

    def __iter__(self):
        return iter(self.names)

    def __contains__(self, name):
        return name in self._arrays

    @property
    def points(self):
        """Rows of each signal (per sweep)."""
        return self._arrays[self.names[0]].shape[0] if self.names else 0

    @property
    def sweeps(self):
        first = self._arrays[self.names[0]] if self.names else None
        return first.shape[1] if first is not None and first.ndim == 2 else 1

    def to_pandas(self):
        """The signals as a pandas DataFrame, one column per signal in file
        order (a repeated name gives repeated columns).

        Unswept files are indexed by the independent variable. Swept files
        (rows x sweeps) are indexed by a MultiIndex of sweep and row, sweep
        after sweep, with the independent variable as the first column.
        Complex signals stay complex. The columns are the arrays' own memory
        wherever numpy can view them without a copy (every unswept file;
        swept ones whose sweeps lie end to end).
        """
        import pandas as pd

        if not self.names:
            return pd.DataFrame()
        columns = {}
        if self.sweeps > 1 or self._signals[0].ndim == 2:
            rows, sweeps = self.points, self.sweeps
            index = pd.MultiIndex.from_product([range(sweeps), range(rows)],
                                               names=["sweep", "row"])
            for i, array in enumerate(self._signals):
                # Sweep after sweep: a view where each sweep follows the
                # last in memory, a copy where the reader left room between.
                columns[i] = array.reshape(-1, order="F")
            labels = list(self.names)
        else:
            index = pd.Index(self._signals[0], name=self.names[0], copy=False)
            for i, array in enumerate(self._signals[1:]):
                columns[i] = array
            labels = self.names[1:]
        # A dict of arrays is taken as it is (copy=False); the labels go on
        # afterwards, as a file may repeat a name.
        frame = pd.DataFrame(columns, index=index, copy=False)
        frame.columns = pd.Index(labels)
        return frame

    def __repr__(self):
        return (f"<Waveforms {self.path!r}: {self.format}, {self.analysis or 'no analysis'}, "
                f"{len(self)} signals x {self.points} points>")


def load(path):
    """Reads a waveform file, its format told by its first bytes.

    Raises FormatError (a ValueError) with the reader's message when the file
    cannot be read; the HSPICE reader's notes on a file it did read arrive as
    warnings.
    """
    path = os.fspath(path)
    loaded = _load(path)
    for note in loaded["notes"]:
        warnings.warn(f"{path}: {note}", stacklevel=2)
    return Waveforms(path, loaded)


from .summary import map_files, summarize  # noqa: E402 - needs load above
