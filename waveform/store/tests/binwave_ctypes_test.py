"""Loads libbinwave_lib.so the way a host program does (ctypes) and goes
through the calling order: load, reset, list to "NULL", fetch, stale-record
messages, initialize. Also checks that the library exports exactly its
documented symbols. Usage: binwave_ctypes_test.py <libbinwave_lib.so> [<binwave_consumer>]"""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

LIB_PATH = None
CONSUMER = None


class sig_file_info(ctypes.Structure):
    _fields_ = [("filename", ctypes.c_char_p),
                ("num_sigs", ctypes.c_int),
                ("num_samples", ctypes.c_int)]


def block(old, item_size, block_type, payload):
    order = ">" if old else "<"
    words = struct.pack(order + "4i", item_size, block_type, item_size, len(payload))
    return words + payload + struct.pack(order + "i", len(payload))


def block_file(names, rows, bits=32, old=False, header_cut=None):
    """A file of the block format: the header (optionally in two blocks) and
    data blocks of 2048 little-endian values."""
    text = "%4d%4d%4d%4d" % (len(names), 0, 0, 0)
    text += ("9602" if bits == 64 else "9601") + "    Output Signals from C++ Simulation."
    text = text.ljust(264) + " ".join("1" * len(names)) + " " + "  ".join(names) + "  $&%#    "
    text = text.encode("ascii")
    pieces = [text] if header_cut is None else [text[:header_cut], text[header_cut:]]
    out = b"".join(block(old, 4, 112, p) for p in pieces)
    values = [v for row in rows for v in row]
    fmt = "<d" if bits == 64 else "<f"
    for first in range(0, len(values), 2048):
        chunk = b"".join(struct.pack(fmt, v) for v in values[first:first + 2048])
        out += block(old, bits // 8, 128, chunk)
    return out


class BinwaveHost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        lib = ctypes.CDLL(LIB_PATH)
        lib.pullwave.argtypes = [ctypes.POINTER(sig_file_info), ctypes.c_char_p]
        lib.lssig.argtypes = [ctypes.POINTER(sig_file_info), ctypes.c_char_p, ctypes.c_char_p]
        lib.evalsig.argtypes = [ctypes.POINTER(sig_file_info), ctypes.c_char_p,
                                ctypes.POINTER(ctypes.c_double), ctypes.c_char_p]
        lib.initialize.restype = None
        cls.lib = lib
        cls.dir = tempfile.mkdtemp(prefix="binwave_ctypes_")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def setUp(self):
        self.lib.initialize()
        self.lib.reset_cur_sig_count()
        self.err = ctypes.create_string_buffer(936)

    def write(self, name, content):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def load(self, path):
        record = sig_file_info(path.encode(), 0, 0)
        record._keep = path.encode()
        rc = self.lib.pullwave(ctypes.byref(record), self.err)
        return rc, record

    def names(self, record):
        out = []
        name = ctypes.create_string_buffer(256)
        while True:
            self.assertEqual(self.lib.lssig(ctypes.byref(record), name, self.err), 0,
                             self.err.value)
            if name.value == b"NULL":
                return out
            out.append(name.value.decode())

    def fetch(self, record, name):
        buf = (ctypes.c_double * record.num_samples)()
        rc = self.lib.evalsig(ctypes.byref(record), name.encode(), buf, self.err)
        return rc, list(buf)

    def test_calling_order_on_both_widths_and_layouts(self):
        rows = [(i * 1e-9, 0.1 * i, -2.5 + i / 3.0) for i in range(3000)]
        for bits in (32, 64):
            for old in (False, True):
                with self.subTest(bits=bits, old=old):
                    path = self.write("run.tr0", block_file(["TIME", "v(out)", "i.vdd"], rows,
                                                            bits, old, header_cut=280))
                    rc, record = self.load(path)
                    self.assertEqual(rc, 0, self.err.value)
                    self.assertEqual(self.err.value, b"NULL")
                    self.assertEqual((record.num_sigs, record.num_samples), (3, 3000))
                    flag = ctypes.c_int.in_dll(self.lib, "VORTAN_OLD_FILE_FLAG").value
                    self.assertEqual(flag, 1 if old else 0)
                    self.assertEqual(self.lib.reset_cur_sig_count(), 0)
                    self.assertEqual(self.names(record), ["TIME", "v(out)", "i.vdd"])
                    for column, name in enumerate(["TIME", "v(out)", "i.vdd"]):
                        rc, values = self.fetch(record, name)
                        self.assertEqual(rc, 0, self.err.value)
                        width = "<d" if bits == 64 else "<f"
                        expected = [struct.unpack(width, struct.pack(width, r[column]))[0]
                                    for r in rows]
                        self.assertEqual(values, expected)

    def test_stale_records_and_initialize(self):
        rows = [(float(i), float(2 * i)) for i in range(5)]
        first_path = self.write("first.tr0", block_file(["TIME", "a"], rows))
        second_path = self.write("second.tr0", block_file(["TIME", "a"], rows))
        rc, first = self.load(first_path)
        self.assertEqual(rc, 0)
        rc, second = self.load(second_path)
        self.assertEqual(rc, 0)

        rc, _ = self.fetch(first, "a")
        self.assertEqual(rc, 1)
        self.assertEqual(self.err.value.decode(),
                         "Error using evalsig('a'):\n  ->  internal data storage needs to be "
                         "updated\n  ---> need to rerun pullwave on file '%s'\n       (Note that "
                         "file represented in data storage is '%s')" % (first_path, second_path))

        second.num_samples = 4
        rc, _ = self.fetch(second, "a")
        self.assertEqual(rc, 1)
        self.assertIn("(Note that num_samples in data storage is 5 compared to assumed value "
                      "of 4)", self.err.value.decode())
        second.num_samples = 5

        rc, values = self.fetch(second, "a")
        self.assertEqual((rc, values), (0, [0.0, 2.0, 4.0, 6.0, 8.0]))

        self.lib.initialize()
        name = ctypes.create_string_buffer(256)
        self.assertEqual(self.lib.lssig(ctypes.byref(second), name, self.err), 1)
        self.assertEqual(self.err.value,
                         b"Error using lssig: need to first run pullwave before using lssig")
        rc, _ = self.fetch(second, "a")
        self.assertEqual(rc, 1)
        self.assertEqual(self.err.value, b"Error using evalsig('a'):\n  -> need to first run "
                                         b"pullwave before using evalsig")

    def test_a_failed_load_reports_and_leaves_nothing(self):
        rc, record = self.load(self.write("empty.tr0", b""))
        self.assertEqual(rc, 1)
        self.assertEqual(self.err.value.decode(),
                         "\nError using pullwave('%s'):\n  -> file appears to be empty!"
                         % os.path.join(self.dir, "empty.tr0"))
        name = ctypes.create_string_buffer(256)
        self.assertEqual(self.lib.lssig(ctypes.byref(record), name, self.err), 1)

    def test_exports_exactly_the_documented_symbols(self):
        nm = shutil.which("nm")
        if nm is None:
            self.skipTest("nm is missing")
        out = subprocess.run([nm, "-D", "--defined-only", LIB_PATH], check=True,
                             capture_output=True, text=True).stdout
        exported = sorted(line.split()[-1] for line in out.splitlines() if line.strip())
        self.assertEqual(exported, sorted("""
            pullwave lssig evalsig initialize reset_cur_sig_count VORTAN_OLD_FILE_FLAG
            load_data_from_file extract_signal_names fread_int_values fread_char_values
            fread_float_values fread_double_values init_header_frame init_data_frame
            init_name_list create_data_frame_buf free_header_frames free_data_frames
            free_name_list print_header_frames print_name_list""".split()))

    def test_a_c_program_built_against_the_header_reads_a_file(self):
        if CONSUMER is None:
            self.skipTest("no consumer program given")
        rows = [(0.5 * i, 10.0 + i, -1.0 * i) for i in range(4)]
        path = self.write("consumer.tr0", block_file(["TIME", "x", "y"], rows, bits=64))
        run = subprocess.run([CONSUMER, path], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout), (0, "TIME 0\nx 10\ny -0\n"))
        run = subprocess.run([CONSUMER, os.path.join(self.dir, "missing.tr0")],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("-> file can't be opened", run.stdout)

    def test_record_layout_matches_the_c_header(self):
        self.assertEqual(ctypes.sizeof(sig_file_info), 16)
        self.assertEqual(sig_file_info.num_sigs.offset, 8)
        self.assertEqual(sig_file_info.num_samples.offset, 12)


if __name__ == "__main__":
    if len(sys.argv) < 2 or not os.path.exists(sys.argv[1]):
        print("usage: binwave_ctypes_test.py <libbinwave_lib.so>")
        sys.exit(2)
    LIB_PATH = sys.argv.pop(1)
    if len(sys.argv) > 1 and os.path.exists(sys.argv[1]):
        CONSUMER = sys.argv.pop(1)
    unittest.main()
