"""librawwave_lib.so exports its C interface and nothing else: every other
symbol, the reader's C++ included, stays hidden.

Usage: rawwave_exports_test.py <path to librawwave_lib.so>
"""
import shutil
import subprocess
import sys

EXPECTED = {
    "pullwave", "lssig", "evalsig", "evalsig_complex", "initialize", "reset_cur_sig_count",
    "load_data_from_file", "ngsp_allocate_sf", "ngsp_determine_variables", "ngsp_read_data",
    "fread_double_values", "init_data_frame", "free_data_frames", "init_name_list",
    "free_name_list",
}


def main():
    if shutil.which("nm") is None:
        print("nm is not installed")
        return 77
    out = subprocess.run(["nm", "-D", "--defined-only", sys.argv[1]], check=True,
                         capture_output=True, text=True).stdout
    exported = {line.split()[-1] for line in out.splitlines() if line.strip()}
    missing, extra = EXPECTED - exported, exported - EXPECTED
    for name in sorted(missing):
        print("not exported:", name)
    for name in sorted(extra):
        print("exported but should be hidden:", name)
    ok = not missing and not extra
    print("%d passed, %d failed" % (int(ok), int(not ok)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
