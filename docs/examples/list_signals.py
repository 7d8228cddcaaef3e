"""Lists the signals of a result file through binwave_lib: python3 list_signals.py run.tr0"""
import ctypes
import sys


class sig_file_info(ctypes.Structure):  # the record of binwave_lib.h
    _fields_ = [("filename", ctypes.c_char_p),
                ("num_sigs", ctypes.c_int),
                ("num_samples", ctypes.c_int)]


lib = ctypes.CDLL("libbinwave_lib.so.0")
lib.initialize.restype = None
error = ctypes.create_string_buffer(936)  # BINWAVE_ERROR_TEXT_SIZE
name = ctypes.create_string_buffer(256)  # BINWAVE_NAME_TEXT_SIZE
file = sig_file_info(sys.argv[1].encode(), 0, 0)

if lib.pullwave(ctypes.byref(file), error) != 0:  # 1. load the file
    sys.exit(error.value.decode())
names = []
lib.reset_cur_sig_count()  # 2. list the names until "NULL"
while lib.lssig(ctypes.byref(file), name, error) == 0 and name.value != b"NULL":
    names.append(name.value)
values = (ctypes.c_double * file.num_samples)()
for n in names:  # 3. fetch one signal at a time
    lib.evalsig(ctypes.byref(file), n, values, error)
    print("%s: %d samples, last %g" % (n.decode(), file.num_samples, values[-1]))
lib.initialize()  # 4. release the loaded file
