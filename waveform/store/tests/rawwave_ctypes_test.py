"""rawwave_lib as a host program meets it: loaded with ctypes by path, called
in the documented order with the documented record. Runs ngspice in batch
mode on a small AC netlist for a real file (exit 77 when ngspice is missing)
and checks the calls against ngspice's ASCII output of the same circuit.

Usage: rawwave_ctypes_test.py <path to librawwave_lib.so>
"""
import ctypes
import math
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
ERROR_SIZE = 936
NAME_SIZE = 256
# ngspice prints ASCII values with 16 significant digits.
RELATIVE_TOLERANCE = 1e-15

NETLIST = """ac through ctypes
v1 in 0 dc 0 ac 1
r1 in out 1k
c1 out 0 1n
.ac dec 4 1k 1meg
.end
"""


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


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run_ngspice(folder, raw, ascii_form):
    env = dict(os.environ)
    if ascii_form:
        env["SPICE_ASCIIRAWFILE"] = "1"
    subprocess.run(["ngspice", "-b", "-r", raw, "circuit.cir"], cwd=folder, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return os.path.join(folder, raw)


def read_ascii(path):
    """Names and complex values of the file's one AC plot."""
    with open(path) as f:
        lines = f.read().splitlines()
    nvars = int(next(l for l in lines if l.startswith("No. Variables:")).split(":")[1])
    start = lines.index("Variables:") + 1
    names = [lines[start + i].split()[1] for i in range(nvars)]
    values = [[] for _ in range(nvars)]
    body = lines[lines.index("Values:") + 1:]
    for k, line in enumerate(l for l in body if l.strip()):
        field = line.split()[-1]
        re, im = (float(x) for x in field.split(","))
        values[k % nvars].append(complex(re, im))
    return names, values


def close(a, b):
    return abs(a - b) <= RELATIVE_TOLERANCE * max(abs(a), abs(b), 1e-300)


def main():
    lib_path = sys.argv[1]
    if shutil.which("ngspice") is None:
        print("ngspice is not installed")
        return SKIP
    lib = ctypes.CDLL(lib_path)
    info_p = ctypes.POINTER(SigFileInfo)
    dbl_p = ctypes.POINTER(ctypes.c_double)
    lib.pullwave.argtypes = [info_p, ctypes.c_char_p]
    lib.lssig.argtypes = [info_p, ctypes.c_char_p, ctypes.c_char_p]
    lib.evalsig.argtypes = [info_p, ctypes.c_char_p, dbl_p, ctypes.c_char_p]
    lib.evalsig_complex.argtypes = [info_p, ctypes.c_char_p, dbl_p, dbl_p, ctypes.c_char_p]
    lib.initialize.restype = None
    lib.initialize.argtypes = []

    # The record's layout as the host declares it: a path, then six ints.
    check(ctypes.sizeof(SigFileInfo) == 32, "sig_file_info is 32 bytes")
    check(SigFileInfo.operating_point_flag.offset == 28, "last field at offset 28")

    folder = tempfile.mkdtemp(prefix="rawwave_ctypes_")
    try:
        with open(os.path.join(folder, "circuit.cir"), "w") as f:
            f.write(NETLIST)
        binary = run_ngspice(folder, "binary.raw", False)
        ascii_names, ascii_values = read_ascii(run_ngspice(folder, "ascii.raw", True))

        error = ctypes.create_string_buffer(ERROR_SIZE)
        name = ctypes.create_string_buffer(NAME_SIZE)
        info = SigFileInfo(binary.encode())

        # Listing before any load fails with its message.
        lib.initialize()
        check(lib.lssig(ctypes.byref(info), name, error) == 1, "lssig before pullwave fails")
        check(error.value == b"Error using lssig: need to first run pullwave before using lssig",
              "lssig before pullwave message")

        error.value = b"stale text"
        check(lib.pullwave(ctypes.byref(info), error) == 0, "pullwave: " + error.value.decode())
        check(error.value == b"NULL", "error buffer reads NULL after a load")
        n, points = info.num_sigs, info.num_samples
        check((n, info.num_sig_vals, info.analysis_type, info.complex_data_flag,
               info.operating_point_flag) == (4, 7, 1, 1, 0), "record counts")
        check(points == len(ascii_values[0]), "points as ngspice wrote them")

        check(lib.reset_cur_sig_count() == 0, "reset_cur_sig_count returns 0")
        listed = []
        while True:
            check(lib.lssig(ctypes.byref(info), name, error) == 0, "lssig")
            if name.value == b"NULL":
                break
            listed.append(name.value.decode())
        check(listed == ["FREQUENCY", "in", "out", "i_v1"], "names %r" % listed)
        check(len(ascii_names) == n, "ngspice lists as many variables")

        real = (ctypes.c_double * points)()
        imag = (ctypes.c_double * points)()
        check(lib.evalsig(ctypes.byref(info), b"FREQUENCY", real, error) == 0, "evalsig frequency")
        check(all(close(real[i], ascii_values[0][i].real) for i in range(points)),
              "frequency values")
        for k in range(1, n):
            sig = listed[k].encode()
            check(lib.evalsig_complex(ctypes.byref(info), sig, real, imag, error) == 0,
                  "evalsig_complex " + listed[k])
            check(all(close(complex(real[i], imag[i]).real, ascii_values[k][i].real) and
                      close(imag[i], ascii_values[k][i].imag) for i in range(points)),
                  "values of " + listed[k])

        # A record whose counts were changed by the host is refused.
        info.num_sig_vals = 5
        check(lib.evalsig(ctypes.byref(info), b"out", real, error) == 1, "stale record refused")
        check(b"num_sig_vals in data storage is 7 compared to assumed value of 5" in error.value,
              "stale record message")
        info.num_sig_vals = 7

        lib.initialize()
        check(lib.evalsig(ctypes.byref(info), b"out", real, error) == 1, "evalsig after initialize")
        check(error.value == b"Error using evalsig('out'):\n  -> need to first run pullwave "
                             b"before using evalsig", "evalsig after initialize message")
    finally:
        shutil.rmtree(folder)

    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
