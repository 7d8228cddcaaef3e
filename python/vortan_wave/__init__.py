"""Waveform files (block format, HSPICE post format, ngspice raw) as numpy arrays.

    import vortan_wave
    w = vortan_wave.load("run.raw")
    print(w.names, w["v(out)"].max())
"""
import os
import warnings

from ._core import FormatError, thin
from ._core import load as _load

__all__ = ["FormatError", "Waveforms", "load", "thin"]


class Waveforms:
    """The signals of one file, by name in file order.

    w[name] is a numpy array: 1-D, or rows x sweeps for swept HSPICE results
    and nested ngspice DC runs; complex for AC. analysis is "transient",
    "ac", "dc", "op" or "noise" where the file says so (else None), and
    sweep_values maps each HSPICE sweep parameter to its values.
    """

    def __init__(self, path, loaded):
        self.path = path
        self.format = loaded["format"]
        self.analysis = loaded["analysis"]
        self.names = list(loaded["names"])
        self._arrays = dict(zip(loaded["names"], loaded["arrays"]))
        self.sweep_values = dict(zip(loaded["sweep_names"], loaded["sweep_arrays"]))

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
