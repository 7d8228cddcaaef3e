"""Shared fixtures of the vortan_wave tests: real ngspice runs made here,
block files from the suite's test writer, the real HSPICE files, and the
peers the module is held against (the C libraries through ctypes, the host
extensions through Octave).

Where a peer or a tool is missing the tests that need it are skipped.
"""
import ctypes
import os
import shutil
import subprocess

import numpy as np
import pytest

ERROR_SIZE = 936
NAME_SIZE = 256

# Small circuits, one per analysis; each test session runs ngspice on them.
NETLISTS = {
    "tran": """transient
v1 in 0 pulse(0 1 0 1n 1n 5n 10n)
r1 in out 1k
c1 out 0 1p
.tran 0.1n 30n
.end
""",
    "ac": """ac
v1 in 0 dc 0 ac 1
r1 in out 1k
c1 out 0 1n
.ac dec 4 1k 1meg
.end
""",
    # Two nested sweeps: v2 outer (3 values), v1 inner (5 values).
    "dc": """nested dc
v1 in 0 dc 0
v2 b 0 dc 0
r1 in out 1k
r2 out b 2k
.dc v1 0 1 0.25 v2 0 2 1
.end
""",
    "op": """operating point
v1 in 0 dc 2
r1 in out 1k
r2 out 0 3k
.op
.end
""",
}

HSPICE_FILES = ["test_9601.tr0", "test_9601.ac0", "test_9601.sw0"]


@pytest.fixture(scope="session")
def ngspice_runs(tmp_path_factory):
    """Path of the binary raw file of each circuit, by analysis."""
    if shutil.which("ngspice") is None:
        pytest.skip("ngspice is not installed")
    folder = tmp_path_factory.mktemp("ngspice")
    paths = {}
    for name, netlist in NETLISTS.items():
        (folder / f"{name}.cir").write_text(netlist)
        subprocess.run(["ngspice", "-b", "-r", f"{name}.raw", f"{name}.cir"], cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        paths[name] = str(folder / f"{name}.raw")
    return paths


@pytest.fixture(scope="session")
def hspice_dir():
    folder = os.environ.get("HSPICE_FIXTURES", "")
    if not os.path.isdir(folder):
        pytest.skip("the HSPICE fixtures are not there")
    return folder


def write_block(path, bits, order, rows, names):
    """A block-format file from the test writer; its values are the writer's
    ramp: value i of the row-major stream is i * 0.25 - 3."""
    writer = os.environ.get("BLOCK_WRITER")
    if not writer or not os.path.exists(writer):
        pytest.skip("the block-format test writer is not built")
    subprocess.run([writer, str(path), str(bits), order, str(rows), *names], check=True)
    return str(path)


def block_ramp(rows, width):
    return (np.arange(rows * width, dtype=np.float64) * 0.25 - 3.0).reshape(rows, width)


class SigFileInfo(ctypes.Structure):
    _fields_ = [
        ("filename", ctypes.c_char_p),
        ("num_sigs", ctypes.c_int),
        ("num_samples", ctypes.c_int),
        ("num_sig_vals", ctypes.c_int),
        ("analysis_type", ctypes.c_int),
        ("complex_data_flag", ctypes.c_int),
        ("operating_point_flag", ctypes.c_int),
    ]


class BlockInfo(ctypes.Structure):
    _fields_ = [
        ("filename", ctypes.c_char_p),
        ("num_sigs", ctypes.c_int),
        ("num_samples", ctypes.c_int),
    ]


class CLibrary:
    """A waveform C library as a host program drives it: load, list, fetch."""

    def __init__(self, path, record):
        self.lib = ctypes.CDLL(path)
        self.record = record
        self.complex = hasattr(self.lib, "evalsig_complex")

    def load(self, path):
        """(names, {name: values}) or the error text."""
        error = ctypes.create_string_buffer(ERROR_SIZE)
        name = ctypes.create_string_buffer(NAME_SIZE)
        info = self.record(path.encode())
        self._keep = info
        if self.lib.pullwave(ctypes.byref(info), error) != 0:
            return error.value.decode()
        self.lib.reset_cur_sig_count()
        names = []
        while True:
            assert self.lib.lssig(ctypes.byref(info), name, error) == 0
            if name.value == b"NULL":
                break
            names.append(name.value.decode())
        values = {}
        points = info.num_samples
        for n in names:
            real = (ctypes.c_double * max(points, 1))()
            imag = (ctypes.c_double * max(points, 1))()
            if self.complex and info.complex_data_flag and n != names[0]:
                assert self.lib.evalsig_complex(ctypes.byref(info), n.encode(), real, imag,
                                                error) == 0
                values[n] = np.array(real[:points]) + 1j * np.array(imag[:points])
            else:
                assert self.lib.evalsig(ctypes.byref(info), n.encode(), real, error) == 0
                values[n] = np.array(real[:points])
        return names, values, info


def c_library(variable, record):
    path = os.environ.get(variable, "")
    if not os.path.exists(path):
        pytest.skip(f"{variable} is not built")
    return CLibrary(path, record)


@pytest.fixture(scope="session")
def rawwave_lib():
    return c_library("VORTAN_RAWWAVE_LIB", SigFileInfo)


@pytest.fixture(scope="session")
def binwave_lib():
    return c_library("VORTAN_BINWAVE_LIB", BlockInfo)


@pytest.fixture
def swept_hspice(tmp_path):
    """A swept HSPICE file from the suite's test writer: two sweeps of ten
    rows, eight values to a block."""
    writer = os.environ.get("HSPICE_SWEEP_WRITER", "")
    if not os.path.exists(writer):
        pytest.skip("the HSPICE test writer is not built")
    path = tmp_path / "swept.tr0"
    subprocess.run([writer, str(path)], check=True)
    return str(path)


@pytest.fixture(scope="session")
def octave(tmp_path_factory):
    """Runs an Octave snippet with the built host extensions on its path and
    returns the folder it may write into."""
    mex_dir = os.environ.get("VORTAN_MEX_DIR", "")
    if shutil.which("octave-cli") is None or not os.path.isdir(mex_dir):
        pytest.skip("Octave or the built host extensions are missing")
    folder = tmp_path_factory.mktemp("octave")

    def run(code):
        script = f"addpath('{mex_dir}');\n{code}\n"
        subprocess.run(["octave-cli", "--no-gui", "--norc", "--quiet", "--eval", script],
                       cwd=folder, check=True, stdout=subprocess.DEVNULL)
        return folder

    run.folder = folder
    return run


def mex_signals(octave, extension, path):
    """The signals the host extension returns for a file, as {name: array}:
    each signal's data written out by Octave as raw doubles with its shape."""
    folder = octave(f"""
x = {extension}('{path}');
f = fopen('signals.txt', 'w');
for k = 1:numel(x)
  d = x(k).data;
  fprintf(f, '%s %d %d %d\\n', x(k).name, rows(d), columns(d), iscomplex(d));
  g = fopen(sprintf('signal%d.bin', k), 'w');
  fwrite(g, real(d(:)), 'double');
  fwrite(g, imag(d(:)), 'double');
  fclose(g);
end
fclose(f);
""")
    out = {}
    for k, line in enumerate((folder / "signals.txt").read_text().splitlines(), start=1):
        name, rows, cols, cplx = line.rsplit(" ", 3)
        rows, cols = int(rows), int(cols)
        raw = np.fromfile(folder / f"signal{k}.bin", dtype=np.float64)
        n = rows * cols
        data = raw[:n] + 1j * raw[n:2 * n] if cplx == "1" else raw[:n]
        out[name] = data.reshape(cols, rows).T
    return out


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def hspice_bytes(names, types, sweeps, *, num_main_vars=None, sweep_names=(), big=False,
                 type_words=(112, 128), values_per_block=2048, title="* test circuit"):
    """An HSPICE post-format 9601 file as HSPICE lays it out: the header text
    over one block ending in the "$&%#" mark, then data blocks of 32-bit
    floats, each sweep (its sweep values, its rows flattened) closed by an
    end mark of 1e30 that ends its last block. big writes the block words and
    the values big-endian ("hspice"), else little-endian ("hspice_win");
    type_words are the header and data blocks' type words, which HSPICE
    readers do not look at."""
    mains = len(names) if num_main_vars is None else num_main_vars
    text = "%04d%04d%04d0000" % (mains, len(names) - mains, len(sweep_names))
    text = (text + "9601    " + title).ljust(256)
    text += "".join("       " + t for t in types) + "\n"
    text += "".join(n + "    " for n in list(names) + list(sweep_names)) + "$&%#    "
    order = ">" if big else "<"

    def block(type_word, payload):
        words = np.array([4, type_word, 4, len(payload)], dtype=order + "i4").tobytes()
        return words + payload + np.array([len(payload)], dtype=order + "i4").tobytes()

    out = block(type_words[0], text.encode())
    for sweep in sweeps:
        values = np.append(np.asarray(sweep, dtype=np.float64), 1e30).astype(order + "f4")
        for at in range(0, len(values), values_per_block):
            out += block(type_words[1], values[at:at + values_per_block].tobytes())
    return out
