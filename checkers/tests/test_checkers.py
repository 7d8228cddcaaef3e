"""Runs the built checkers on small log files and makefiles and compares
their standard output byte for byte and their exit status with what the run
scripts rely on."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

LOGSCAN = VGATE = None

HEAD = (b"\n******************** ERROR ENCOUNTERED WITH NGSPICE RUN **********************\n\n"
        b"--> Error lines from 'simrun.log' file:\n")
TAIL = (b"\n************************* VIEW LOG FILE FOR MORE DETAILS **************************\n"
        b"\n------------------------------ Error:  ngspice command failed! --------------------------------\n")
ABORT = b"run simulation(s) aborted\n"


def usage_logscan(n):
    return (b"Error in 'ngspice_logscan': need one and only one argument\n"
            b"  -> in this case, the number of arguments is %d\n" % n)


def run(args, cwd=None, as_user=None):
    cmd = list(args)
    if as_user:
        cmd = ["setpriv", "--reuid=%d" % as_user, "--regid=%d" % as_user, "--clear-groups"] + cmd
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    return p.returncode, p.stdout


class Workspace(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        os.chmod(self.dir, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def file(self, name, content):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(content)
        return path


class NgspiceLogscan(Workspace):
    def test_argument_counts(self):
        for args in ([], ["a", "b"], ["a", "b", "c"]):
            with self.subTest(args=args):
                self.assertEqual(run([LOGSCAN] + args), (1, usage_logscan(len(args))))

    def test_logs(self):
        long_error = b"x" * 998 + b"Error in the middle\n"
        long_plain = b"Error" + b"y" * 1000 + b"\n"
        cases = [
            ("empty log", b"", b""),
            ("clean log", b"Circuit: test\nNote: all fine\nError in a clean log\n", b""),
            ("indented abort line is clean", b"Error: x\n run simulation(s) aborted\n", b""),
            ("abort without error lines", b"Circuit: x\n" + ABORT + b"done\n", HEAD + TAIL),
            ("error lines before and after abort, lower case skipped",
             b"Error: x\nerror: z\n" + ABORT + b"Errors: y\n  Error: indented\n",
             HEAD + b"Error: x\nErrors: y\n" + TAIL),
            ("abort text at start of a longer line",
             b"run simulation(s) aborted because of reasons\nError: a\n", HEAD + b"Error: a\n" + TAIL),
            ("second piece of a long line begins with Error",
             long_error + ABORT, HEAD + b"Error in the middle\n" + TAIL),
            ("long error line printed piece by piece, pieces not starting with Error dropped",
             long_plain + ABORT, HEAD + long_plain[:998] + TAIL),
            ("percent signs and other characters unchanged",
             b"Error: 100%s %d %% \\n \t done\n" + ABORT, HEAD + b"Error: 100%s %d %% \\n \t done\n" + TAIL),
            ("last line without line feed", ABORT + b"Error: end", HEAD + b"Error: end" + TAIL),
            ("case-sensitive abort text", b"Run simulation(s) aborted\nError: q\n", b""),
        ]
        for name, log, expected in cases:
            with self.subTest(name):
                path = self.file("run.log", log)
                self.assertEqual(run([LOGSCAN, path]), (0, expected))

    def test_abort_found_only_in_second_piece_of_long_line(self):
        path = self.file("run.log", b"z" * 998 + ABORT + b"Error: q\n")
        self.assertEqual(run([LOGSCAN, path]), (0, HEAD + b"Error: q\n" + TAIL))

    def test_unopenable_logs(self):
        missing = os.path.join(self.dir, "no such.log")
        self.assertEqual(run([LOGSCAN, missing]),
                         (1, b"Error in 'ngspice_logscan': can't open file:\n '%s'\n" % missing.encode()))
        path_with_percent = os.path.join(self.dir, "100%d.log")
        self.assertEqual(run([LOGSCAN, path_with_percent]),
                         (1, b"Error in 'ngspice_logscan': can't open file:\n '%s'\n"
                          % path_with_percent.encode()))

    def test_folder_fifo_and_nul_bytes(self):
        folder = os.path.join(self.dir, "folder.log")
        os.mkdir(folder)
        self.assertEqual(run([LOGSCAN, folder]),
                         (1, b"Error in 'ngspice_logscan': can't open file:\n '%s'\n"
                          b"  -> it is a folder, not a log\n" % folder.encode()))
        # Nobody writes to the FIFO: reading it would wait for ever.
        fifo = os.path.join(self.dir, "fifo.log")
        os.mkfifo(fifo)
        self.assertEqual(run([LOGSCAN, fifo]),
                         (1, b"Error in 'ngspice_logscan': can't open file:\n '%s'\n"
                          b"  -> it is not a regular file (a FIFO, a device or a socket)\n"
                          % fifo.encode()))
        # NUL bytes and bytes that are not UTF-8 are passed on as they are.
        path = self.file("nul.log", b"Error: a\0b \xff\xfe\n\0Error\n" + ABORT)
        self.assertEqual(run([LOGSCAN, path]), (0, HEAD + b"Error: a\0b \xff\xfe\n" + TAIL))

    def test_unreadable_log(self):
        exe, user = self.runnable_copy(LOGSCAN)
        path = self.file("locked.log", ABORT)
        os.chmod(path, 0)
        self.assertEqual(run([exe, path], as_user=user),
                         (1, b"Error in 'ngspice_logscan': can't open file:\n '%s'\n" % path.encode()))

    def runnable_copy(self, exe):
        """Permissions do not stop root, so unreadable files are tried as an
        unprivileged user with a copy of the program it may execute."""
        if os.geteuid() != 0:
            return exe, None
        if not shutil.which("setpriv"):
            self.skipTest("setpriv is missing")
        copy = os.path.join(self.dir, os.path.basename(exe))
        shutil.copy(exe, copy)
        os.chmod(copy, 0o755)
        return copy, 65534


class VerilatorGate(Workspace):
    USAGE = b"Error: need three arguments!\n  verilator_gate verilator_makefile module_name lib\n"

    def ok(self, module, lib):
        return b"\n--- Note: Vortan is OK with Verilator result on module '%s' (lib '%s') ---\n" % (module, lib)

    def failed(self, module, lib):
        return (b"\n***** Error: Verilator unsuccessful on module '%s' (lib '%s') *****\n" % (module, lib)
                + b"***** --> please fix Verilog code of this module to address errors listed above *****\n")

    def test_argument_counts(self):
        for args in ([], ["a"], ["a", "b"], ["a", "b", "c", "d"]):
            with self.subTest(args=args):
                self.assertEqual(run([VGATE] + args), (1, self.USAGE))

    def test_makefiles(self):
        existing = self.file("Vtop.mk", b"all:\n\ttrue\n")
        empty = self.file("Vempty.mk", b"")
        missing = os.path.join(self.dir, "Vmissing.mk")
        cases = [
            ("existing makefile", existing, b"top", b"work", (0, self.ok(b"top", b"work"))),
            ("empty makefile counts as success", empty, b"e", b"lib", (0, self.ok(b"e", b"lib"))),
            ("missing makefile", missing, b"top", b"work", (1, self.failed(b"top", b"work"))),
            ("percent in names printed unchanged", existing, b"m%d%s", b"l%%",
             (0, self.ok(b"m%d%s", b"l%%"))),
            ("percent in names of a failure", missing, b"m%n", b"%s", (1, self.failed(b"m%n", b"%s"))),
        ]
        for name, path, module, lib, expected in cases:
            with self.subTest(name):
                self.assertEqual(run([VGATE, path, module.decode(), lib.decode()]), expected)

    def test_folder_or_fifo_is_no_makefile(self):
        folder = os.path.join(self.dir, "Vdir.mk")
        os.mkdir(folder)
        fifo = os.path.join(self.dir, "Vfifo.mk")
        os.mkfifo(fifo)
        for path, why in ((folder, b"is a folder, not a makefile"),
                          (fifo, b"is not a regular file (a FIFO, a device or a socket)")):
            with self.subTest(path):
                lines = self.failed(b"top", b"work").split(b"\n")
                lines.insert(2, b"***** --> '%s' %s *****" % (path.encode(), why))
                self.assertEqual(run([VGATE, path, "top", "work"]), (1, b"\n".join(lines)))

    def test_unreadable_makefile_is_failure(self):
        exe, user = NgspiceLogscan.runnable_copy(self, VGATE)
        path = self.file("Vlocked.mk", b"all:\n")
        os.chmod(path, 0)
        self.assertEqual(run([exe, path, "top", "work"], as_user=user), (1, self.failed(b"top", b"work")))


if __name__ == "__main__":
    LOGSCAN, VGATE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
