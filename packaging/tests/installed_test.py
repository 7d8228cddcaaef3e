"""Checks the suite as a user gets it: installed with `cmake --install` into a
scratch prefix, or unpacked from the Debian package, and used the way the
README's guide says, by running the guide's own example files.

    installed_test.py <case>

<case> is one of the test classes below ("into_prefix" installs the tree
the others use). The paths come from the environment that ctest sets
(see CMakeLists.txt). Exit status: 0 passed, 1 failed, 77 skipped (a tool
the case needs is missing)."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ENV = os.environ
PREFIX = ENV.get("VORTAN_PREFIX", "")
SOURCE = ENV.get("VORTAN_SOURCE_DIR", "")
EXAMPLES = os.path.join(SOURCE, "docs", "examples")
VERSION = ENV.get("VORTAN_VERSION", "")
LIBDIR = ENV.get("VORTAN_LIBDIR", "lib")
FIXTURES = ENV.get("VORTAN_HSPICE_FIXTURES", "")
# The example the README prints names the default prefix of cmake --install;
# the tests put theirs in its place.
EXAMPLE_PREFIX = "/usr/local"
LAUNCHER_TITLE = "Lumora"
HOME_BOX_TITLE = "Error trying to locate VortanShared home directory"


def built(feature):
    return ENV.get("VORTAN_BUILT_" + feature, "OFF") == "ON"


def need_tools(case, *tools):
    for tool in tools:
        if shutil.which(tool) is None:
            case.skipTest("%s is missing" % tool)


def user_env(extra=None):
    """The environment of a user of the installed tree: its bin/ on the path,
    its pkg-config files and libraries found, nothing of the source or build
    folders."""
    env = {k: v for k, v in ENV.items()
           if not k.startswith("VORTAN") and k not in ("CPATH", "LIBRARY_PATH", "C_INCLUDE_PATH",
                                                      "CPLUS_INCLUDE_PATH", "LD_LIBRARY_PATH",
                                                      "PKG_CONFIG_PATH", "OCTAVE_PATH")}
    env["PATH"] = os.path.join(PREFIX, "bin") + ":/usr/bin:/bin"
    env["PKG_CONFIG_PATH"] = os.path.join(PREFIX, LIBDIR, "pkgconfig")
    env["LD_LIBRARY_PATH"] = os.path.join(PREFIX, LIBDIR)
    # A sanitizer build's libraries need the runtime loaded ahead of the
    # uninstrumented host (a C program, Python, Octave); the hosts' own
    # leaks are not ours to report.
    if ENV.get("VORTAN_SANITIZER_RUNTIME"):
        env["LD_PRELOAD"] = ENV["VORTAN_SANITIZER_RUNTIME"]
        env["ASAN_OPTIONS"] = "detect_leaks=0"
    env.update(extra or {})
    return env


def run(cmd, cwd=None, env=None, timeout=300):
    return subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=timeout)


def files_below(root):
    """Every file and symbolic link below root, as paths relative to it."""
    out = set()
    for folder, _, names in os.walk(root):
        for name in names:
            out.add(os.path.relpath(os.path.join(folder, name), root))
    return out


def python_dir(prefix):
    """Where vortan_wave is installed under a prefix: Debian's own folder under
    /usr, Debian's site folder under /usr/local, a Python's site-packages
    elsewhere."""
    version = ENV.get("VORTAN_PYTHON_VERSION", "")
    if prefix == "/usr":
        return "lib/python3/dist-packages"
    if prefix == "/usr/local":
        return "lib/python%s/dist-packages" % version
    return "lib/python%s/site-packages" % version


PYTHON_FILES = ("__init__.py", "__main__.py", "cli.py", "summary.py")
LOOP_FILES = ("__init__.py", "__main__.py", "result.py", "tolerance.py", "cli.py", "figure.py",
              "local_cluster.py", "_where.py")
EXTENSIONS = ("pullwave", "pullwave_vortan", "peak_thin")


def expected_tree():
    """The installed tree, file by file, for what this build made."""
    d = {k: ENV["VORTAN_" + k] for k in ("BINDIR", "LIBDIR", "INCLUDEDIR", "DATADIR", "LIBEXECDIR",
                                         "DOCDIR", "APPDIR", "ICONDIR")}
    tree = {os.path.join(d["BINDIR"], p) for p in ("ngspice_logscan", "verilator_gate")}
    for lib in ("binwave_lib", "rawwave_lib"):
        tree |= {os.path.join(d["LIBDIR"], "lib%s.so%s" % (lib, v))
                 for v in ("", "." + VERSION.split(".")[0], "." + VERSION)}
        tree.add(os.path.join(d["LIBDIR"], "pkgconfig", lib + ".pc"))
    tree |= {os.path.join(d["INCLUDEDIR"], h)
             for h in ("binwave_lib.h", "rawwave_lib.h", "frames.h", "name_list.h")}
    if built("FASTUSB"):
        tree |= {os.path.join(d["LIBDIR"], "libfastusb.a"),
                 os.path.join(d["LIBDIR"], "pkgconfig", "fastusb.pc"),
                 os.path.join(d["INCLUDEDIR"], "fusb.h")}
    if built("GUI"):
        tree |= {os.path.join(d["BINDIR"], "loop_designer"),
                 os.path.join(d["LIBEXECDIR"], "loop_designer"),
                 os.path.join(d["LIBEXECDIR"], "loop_designer_gui"),
                 os.path.join(d["LIBEXECDIR"], "loop_designer_pictures.so"),
                 os.path.join(d["LIBEXECDIR"], "loop_designer_designs.so"),
                 os.path.join(d["APPDIR"], "loop_designer.desktop"),
                 os.path.join(d["ICONDIR"], "loop_designer.svg")}
    if built("MEX"):
        tree |= {os.path.join(d["DATADIR"], "mex", m + ".mex") for m in EXTENSIONS}
        if ENV.get("VORTAN_OCTSITEDIR"):
            tree |= {os.path.join(ENV["VORTAN_OCTSITEDIR"], m + ".mex") for m in EXTENSIONS}
    if built("PYTHON"):
        package = os.path.join(python_dir(PREFIX), "vortan_wave")
        tree |= {os.path.join(package, f) for f in PYTHON_FILES + (ENV["VORTAN_WAVE_CORE"],)}
        tree.add(os.path.join(d["BINDIR"], "vortan-wave"))
        if built("GUI"):
            package = os.path.join(python_dir(PREFIX), "vortan_loop")
            tree |= {os.path.join(package, f) for f in LOOP_FILES + (ENV["VORTAN_WAVE_CORE"],)}
            tree.add(os.path.join(d["BINDIR"], "vortan-loop"))
    if built("DLL"):
        tree |= {os.path.join(d["DATADIR"], "windows", f) for f in ("regbridge.dll", "regbridge.h")}
    tree |= {os.path.join(d["DATADIR"], "MatlabGui", f)
             for f in files_below(os.path.join(SOURCE, "shared_home", "MatlabGui"))}
    design_examples = os.path.join(SOURCE, "loop_designer", "files", "examples")
    if os.path.isdir(design_examples):
        tree |= {os.path.join(d["DATADIR"], "examples", f) for f in files_below(design_examples)}
    tree.add(os.path.join(d["DOCDIR"], "README.md"))
    tree |= {os.path.join(d["DOCDIR"], "examples", f) for f in files_below(EXAMPLES)}
    return tree


def elf_files(root):
    out = []
    for rel in sorted(files_below(root)):
        path = os.path.join(root, rel)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    out.append(path)
    return out


def dynamic_section(path):
    return run(["readelf", "-d", path]).stdout


class Workspace(unittest.TestCase):
    """A scratch folder per test holding copies of the guide's example files."""

    def setUp(self):
        if not os.path.isdir(PREFIX):
            self.fail("no installed tree at %s (install_into_prefix has not run)" % PREFIX)
        self.dir = tempfile.mkdtemp(prefix="vortan_installed_")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def example(self, name, replace_prefix=False):
        with open(os.path.join(EXAMPLES, name)) as f:
            text = f.read()
        if replace_prefix:
            self.assertIn(EXAMPLE_PREFIX, text)
            text = text.replace(EXAMPLE_PREFIX, PREFIX)
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)

    def block_file(self):
        """Writes run.tr0 and returns what the listing examples print for it."""
        p = run([ENV["VORTAN_WRITE_RUN_FILE"], os.path.join(self.dir, "run.tr0")])
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout


class into_prefix(unittest.TestCase):
    def test_install_into_a_fresh_prefix(self):
        shutil.rmtree(PREFIX, ignore_errors=True)
        p = run([ENV["VORTAN_CMAKE"], "--install", ENV["VORTAN_BUILD_DIR"], "--prefix", PREFIX])
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)


class tree(Workspace):
    def test_exactly_the_deliverables_are_installed(self):
        # Equality, not inclusion: a test helper or a test build of an
        # extension that slipped into an install rule shows up here.
        self.assertEqual(sorted(files_below(PREFIX)), sorted(expected_tree()))

    def test_shared_libraries_carry_soname_and_version(self):
        major = VERSION.split(".")[0]
        for lib in ("binwave_lib", "rawwave_lib"):
            with self.subTest(lib=lib):
                base = os.path.join(PREFIX, LIBDIR, "lib%s.so" % lib)
                self.assertEqual(os.readlink(base), "lib%s.so.%s" % (lib, major))
                self.assertEqual(os.readlink(base + "." + major), "lib%s.so.%s" % (lib, VERSION))
                self.assertIn("Library soname: [lib%s.so.%s]" % (lib, major),
                              dynamic_section(base))

    def test_installed_binaries_do_not_point_into_the_build(self):
        for path in elf_files(PREFIX):
            with self.subTest(path=os.path.relpath(path, PREFIX)):
                section = dynamic_section(path)
                self.assertNotIn("RPATH", section)
                self.assertNotIn("RUNPATH", section)

    def test_pkgconfig_files_describe_the_tree_where_it_lies(self):
        env = user_env()
        modules = ["binwave_lib", "rawwave_lib"] + (["fastusb"] if built("FASTUSB") else [])
        for module in modules:
            with self.subTest(module=module):
                def query(*args):
                    p = run(["pkg-config"] + list(args) + [module], env=env)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    return p.stdout.strip()
                self.assertEqual(query("--modversion"), VERSION)
                self.assertEqual(os.path.realpath(query("--variable=prefix")),
                                 os.path.realpath(PREFIX))
                include = query("--cflags-only-I")
                self.assertTrue(include.startswith("-I"), include)
                self.assertEqual(os.path.realpath(include[2:]),
                                 os.path.realpath(os.path.join(PREFIX, ENV["VORTAN_INCLUDEDIR"])))

    def test_headers_build_a_strict_program_with_pkgconfig_alone(self):
        need_tools(self, "pkg-config", "cc", "c++")
        cases = [("binwave_lib", "c", "cc", "#include <binwave_lib.h>\n",
                  "sig_file_info f = {0, 0, 0}; initialize(); return f.num_sigs;"),
                 ("rawwave_lib", "c", "cc", "#include <rawwave_lib.h>\n",
                  "struct sig_file_info f = {0}; initialize(); return f.num_sigs;")]
        if built("FASTUSB"):
            cases.append(("fastusb", "cpp", "c++", "#include <fusb.h>\n",
                          "return fusb_sysconfig::max_block_size() > 0 ? 0 : 1;"))
        for module, ext, compiler, include, body in cases:
            with self.subTest(module=module):
                src = os.path.join(self.dir, "%s_use.%s" % (module, ext))
                with open(src, "w") as f:
                    f.write("%sint main(void) { %s }\n" % (include, body))
                flags = run(["pkg-config", "--cflags", "--libs", module], env=user_env()).stdout
                exe = src + ".out"
                p = run([compiler, "-Wall", "-Wextra", "-Werror", "-pedantic", src, "-o", exe]
                        + flags.split(), env=user_env())
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(run([exe], env=user_env()).returncode, 0)


class c_example(Workspace):
    def test_the_guide_c_program_lists_a_result_file(self):
        need_tools(self, "pkg-config", "cc")
        expected = self.block_file()
        for name in ("list_signals.c", "list_signals.sh"):
            self.example(name)
        p = run(["bash", "list_signals.sh"], cwd=self.dir, env=user_env())
        self.assertEqual((p.returncode, p.stdout), (0, expected), p.stderr)


class python_example(Workspace):
    def test_the_guide_ctypes_script_lists_a_result_file(self):
        expected = self.block_file()
        self.example("list_signals.py")
        p = run([sys.executable, "list_signals.py", "run.tr0"], cwd=self.dir, env=user_env())
        self.assertEqual((p.returncode, p.stdout), (0, expected), p.stderr)


# An RC step response with at most 1 us steps over 10 ms: ngspice writes
# more than 8000 points, so the example's peak_thin call thins them.
LONG_RUN_NETLIST = """rc step
v1 in 0 pulse(0 1 1u 1u 1u 5m 10m)
r1 in out 1k
c1 out 0 1u
.tran 1u 10m 0 1u
.end
"""


class octave_example(Workspace):
    def octave(self):
        p = run(["octave-cli", "--norc", "--no-history", "--no-window-system", "--quiet", "--eval",
                 "load_run; printf ('pullwave from %s\\n', which ('pullwave'));"],
                cwd=self.dir, env=user_env({"HOME": self.dir}))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertIn("pullwave from %s\n" % os.path.join(PREFIX, ENV["VORTAN_DATADIR"], "mex",
                                                          "pullwave.mex"), p.stdout)
        with open(os.path.join(self.dir, "run.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        os.remove(os.path.join(self.dir, "run.png"))
        return p.stdout, re.findall(r"^(\S+) +(\d+) x (\d+)$", p.stdout, re.M)

    def test_the_guide_octave_script_loads_and_plots_with_the_installed_extensions(self):
        if not built("MEX"):
            self.skipTest("the extensions were not built (mkoctfile is missing)")
        need_tools(self, "octave-cli")
        self.example("load_run.m", replace_prefix=True)
        run_file = os.path.join(self.dir, "run.tr0")

        with self.subTest("an HSPICE transient, plotted as it is"):
            fixture = os.path.join(FIXTURES, "test_9601.tr0")
            if not os.path.exists(fixture):
                self.skipTest("no HSPICE fixture at %s" % fixture)
            shutil.copy(fixture, run_file)
            out, listing = self.octave()
            # The fixture holds 2605 points; pullwave cleans the names up.
            self.assertEqual(listing, [(n, "2605", "1")
                                       for n in ("TIME", "v_0", "v_vo", "v_vs", "i_vs")])
            self.assertIn("plotted 2605 of 2605 points\n", out)

        with self.subTest("a long ngspice run, thinned"):
            need_tools(self, "ngspice")
            with open(os.path.join(self.dir, "rc.cir"), "w") as f:
                f.write(LONG_RUN_NETLIST)
            p = run(["ngspice", "-b", "-r", run_file, "rc.cir"], cwd=self.dir)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            out, listing = self.octave()
            self.assertEqual([n for n, _, _ in listing], ["TIME", "in", "out", "i_v1"])
            points = int(listing[0][1])
            self.assertGreater(points, 8000)
            self.assertIn("plotted 4000 of %d points\n" % points, out)


class checkers_example(Workspace):
    def test_the_guide_run_script_stops_at_the_failed_run(self):
        abort_log = "Circuit: rc\nError: singular matrix\nrun simulation(s) aborted\n"
        note = "\n--- Note: Vortan is OK with Verilator result on module 'counter' (lib 'work') ---\n"
        cases = [
            ("both passed", "Circuit: rc\nDone\n", True, 0, note + "both runs passed\n"),
            ("ngspice aborted", abort_log, True, 1, "Error: singular matrix"),
            ("no makefile", "Circuit: rc\nDone\n", False, 1,
             "\n***** Error: Verilator unsuccessful on module 'counter' (lib 'work') *****\n"),
        ]
        self.example("run_checks.sh")
        for title, log, makefile, status, output in cases:
            with self.subTest(title):
                with open(os.path.join(self.dir, "simrun.log"), "w") as f:
                    f.write(log)
                shutil.rmtree(os.path.join(self.dir, "obj_dir"), ignore_errors=True)
                if makefile:
                    os.mkdir(os.path.join(self.dir, "obj_dir"))
                    open(os.path.join(self.dir, "obj_dir", "Vcounter.mk"), "w").close()
                p = run(["bash", "run_checks.sh"], cwd=self.dir, env=user_env())
                self.assertEqual(p.returncode, status, p.stdout + p.stderr)
                if status == 0:
                    self.assertEqual(p.stdout, output)
                else:
                    self.assertIn(output, p.stdout)


class fastusb_example(Workspace):
    def test_the_guide_program_links_the_installed_engine(self):
        if not built("FASTUSB"):
            self.skipTest("fastusb was not built (libusb 0.1 is missing)")
        need_tools(self, "pkg-config", "c++")
        for name in ("usb_read.cpp", "usb_read.sh"):
            self.example(name)
        # No such device here: the program is built against the installed
        # engine alone and reports the missing device.
        p = run(["bash", "usb_read.sh"], cwd=self.dir, env=user_env())
        self.assertTrue(os.access(os.path.join(self.dir, "usb_read"), os.X_OK), p.stderr)
        self.assertEqual((p.returncode, p.stderr), (1, "no usable USB device 1234:5678\n"))


class python_module(Workspace):
    def test_the_installed_command_finds_its_package_with_no_path_set(self):
        if not built("PYTHON"):
            self.skipTest("vortan_wave was not built (pybind11 is missing)")
        self.block_file()
        command = os.path.join(PREFIX, ENV["VORTAN_BINDIR"], "vortan-wave")
        p = run([command, "info", "run.tr0"], cwd=self.dir, env=user_env())
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("format: block\n", p.stdout)
        p = run([command, "summary", "run.tr0", "missing.tr0"], cwd=self.dir, env=user_env())
        self.assertEqual(p.returncode, 1, p.stderr)
        lines = p.stdout.splitlines()
        self.assertEqual(lines[0], "file,signal,sweep,points,min,max,mean,rms,first,last,error")
        self.assertTrue(lines[1].startswith("run.tr0,"), lines)
        self.assertIn("file can't be opened", p.stdout)
        # A local cluster's workers start from this command too, and must not
        # run it again.
        here = run([command, "summary", "run.tr0"], cwd=self.dir, env=user_env())
        p = run([command, "summary", "--workers", "2", "run.tr0"], cwd=self.dir, env=user_env(),
                timeout=120)
        self.assertEqual((p.returncode, p.stdout), (0, here.stdout), p.stderr)

    def test_the_installed_loop_command_finds_its_package_and_shared_folder(self):
        if not built("PYTHON") or not built("GUI"):
            self.skipTest("vortan_loop was not built")
        command = os.path.join(PREFIX, ENV["VORTAN_BINDIR"], "vortan-loop")
        design = os.path.join(PREFIX, ENV["VORTAN_DATADIR"], "examples", "noise_design.mat")
        env = {k: v for k, v in user_env().items() if k != "VORTANSHAREDHOME"}
        p = run([command, "tolerance", design, "--set", "kd=1", "--set", "kv=1e7", "-n", "20",
                 "--quiet", "--limit", "phase_margin=0:", "-o", "t.csv"], cwd=self.dir, env=env)
        self.assertEqual((p.returncode, p.stdout), (0, "yield 1 (20 of 20)\n"), p.stderr)
        with open(os.path.join(self.dir, "t.csv")) as f:
            self.assertEqual(len(f.read().splitlines()), 21)


def prefix_env():
    """A user's environment with no path of ours: no PYTHONPATH, no Octave
    path, the system's own programs first."""
    env = {k: v for k, v in user_env().items()
           if k not in ("PYTHONPATH", "OCTAVE_PATH", "LD_LIBRARY_PATH", "PKG_CONFIG_PATH")}
    env["PATH"] = "/usr/bin:/bin"
    return env


class no_path_set(Workspace):
    """The suite installed as a user installs it, then used with no path set:
    Python through the prefix's own interpreter (a venv living there), and
    under /usr (the Debian package's layout) both Python and Octave, seen
    through a private mount namespace in which the tree lies over /usr, so
    the system itself is never changed."""

    def setUp(self):
        super().setUp()
        if not built("PYTHON"):
            self.skipTest("vortan_wave was not built (pybind11 is missing)")

    def install(self, prefix, destdir=None):
        env = dict(ENV)
        if destdir:
            env["DESTDIR"] = destdir
        p = run([ENV["VORTAN_CMAKE"], "--install", ENV["VORTAN_BUILD_DIR"], "--prefix", prefix],
                env=env)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)

    def test_python_of_the_prefix_imports_the_module(self):
        venv = os.path.join(self.dir, "venv")
        p = run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", "--without-pip",
                 venv])
        if p.returncode != 0:
            self.skipTest("python3 -m venv is not available: " + p.stderr)
        self.install(venv)
        self.block_file()
        p = run([os.path.join(venv, "bin", "python3"), "-c",
                 "import vortan_wave; w = vortan_wave.load('run.tr0'); "
                 "print(vortan_wave.__file__); print(w.format)"], cwd=self.dir, env=prefix_env())
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stdout.splitlines(), [
            os.path.join(venv, python_dir(venv), "vortan_wave", "__init__.py"), "block"])

    def test_under_usr_python_and_octave_need_no_path(self):
        need_tools(self, "unshare", "mount")
        root = os.path.join(self.dir, "root")
        self.install("/usr", destdir=root)
        package = os.path.join(root, "usr", python_dir("/usr"), "vortan_wave", "__init__.py")
        self.assertTrue(os.path.exists(package))
        self.block_file()
        mex = ""
        if built("MEX") and ENV.get("VORTAN_OCTSITEDIR"):
            mex = os.path.join("/usr", ENV["VORTAN_OCTSITEDIR"], "pullwave_vortan.mex")
            self.assertTrue(os.path.exists(root + mex))
        script = os.path.join(self.dir, "use.sh")
        with open(script, "w") as f:
            f.write('set -e\n'
                    'mount -t overlay overlay -o "lowerdir=%s/usr:/usr" /usr\n'
                    'python3 -c "import vortan_wave; print(vortan_wave.__file__); '
                    'print(vortan_wave.load(\'run.tr0\').names)"\n'
                    'vortan-wave info run.tr0 | head -2\n' % root)
            if mex and shutil.which("octave"):
                f.write('octave --no-gui --norc --quiet --eval "x = pullwave_vortan(\'run.tr0\'); '
                        'printf(\'%d signals from %s\\n\', numel(x), '
                        'which(\'pullwave_vortan\'))"\n')
        probe = run(["unshare", "-m", "true"])
        if probe.returncode != 0:
            self.skipTest("no private mount namespace here: " + probe.stderr)
        p = run(["unshare", "-m", "sh", script], cwd=self.dir, env=prefix_env())
        if "overlay" in p.stderr and p.returncode != 0 and "mount" in p.stderr:
            self.skipTest("no overlay mount here: " + p.stderr)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        lines = p.stdout.splitlines()
        self.assertEqual(lines[0], "/usr/lib/python3/dist-packages/vortan_wave/__init__.py")
        self.assertTrue(lines[1].startswith("['"), lines)
        self.assertEqual(lines[2:4], ["file: run.tr0", "format: block"])
        if mex and shutil.which("octave"):
            self.assertRegex(lines[-1], r"^\d+ signals from %s$" % re.escape(mex))


def find_window(title, timeout=60.0, program=None):
    """The first visible window with this title, or None after the timeout or
    once the program (when given) has ended. A first start on a fresh X
    server may build the font caches, hence the generous wait."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        p = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)])
        if p.stdout.split():
            return p.stdout.split()[0]
        if program is not None and program.poll() is not None:
            return None
        time.sleep(0.2)
    return None


def wait_for_display(timeout=60.0):
    """True once the X server takes connections. xvfb-run can hand over
    before its server listens, and a program started then dies at once."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if run(["xdotool", "getdisplaygeometry"]).returncode == 0:
            return True
        time.sleep(0.2)
    return False


def visible_windows():
    ids = run(["xdotool", "search", "--onlyvisible", "--name", "."]).stdout.split()
    return [run(["xdotool", "getwindowname", i]).stdout.strip() for i in ids]


class loop_designer(Workspace):
    def setUp(self):
        super().setUp()
        if not built("GUI"):
            self.skipTest("loop_designer was not built")

    def test_desktop_entry_and_icon(self):
        need_tools(self, "desktop-file-validate", "convert")
        entry = os.path.join(PREFIX, ENV["VORTAN_APPDIR"], "loop_designer.desktop")
        p = run(["desktop-file-validate", entry])
        self.assertEqual((p.returncode, p.stdout), (0, ""), p.stderr)
        with open(entry) as f:
            fields = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        # The entry starts the launcher on the path and names the icon.
        self.assertEqual((fields["Exec"], fields["Icon"]), ("loop_designer", "loop_designer"))
        png = os.path.join(self.dir, "icon.png")
        p = run(["convert", "-background", "none",
                 os.path.join(PREFIX, ENV["VORTAN_ICONDIR"], "loop_designer.svg"), png])
        self.assertEqual(p.returncode, 0, p.stderr)
        colours = int(run(["identify", "-format", "%k", png]).stdout)
        self.assertGreaterEqual(colours, 4)

    def start(self, env):
        self.assertTrue(wait_for_display(), "the X server never took connections")
        self.example("start_loop_designer.sh")
        self.output = open(os.path.join(self.dir, "program_output.txt"), "w+")
        self.addCleanup(self.output.close)
        return subprocess.Popen(["bash", "start_loop_designer.sh"], cwd=self.dir, env=env,
                                stdout=self.output, stderr=subprocess.STDOUT,
                                start_new_session=True)

    def explain(self, program, what):
        """What a failed window wait saw: the program's state and output and
        the windows that were up."""
        self.output.seek(0)
        state = "running" if program.poll() is None else "ended with %s" % program.returncode
        return "%s; program %s; windows up: %s; program output:\n%s" % (
            what, state, visible_windows(), self.output.read()[-4000:])

    def stop(self, program):
        try:
            os.killpg(program.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        program.wait(timeout=30)

    def test_the_launcher_finds_the_installed_shared_directory(self):
        need_tools(self, "xdotool")
        if not ENV.get("DISPLAY"):
            self.skipTest("no X server (run under xvfb-run)")
        env = user_env()
        env.pop("VORTANSHAREDHOME", None)
        program = self.start(env)
        try:
            window = find_window(LAUNCHER_TITLE, program=program)
            self.assertIsNotNone(window,
                                 self.explain(program, "no window titled %s" % LAUNCHER_TITLE))
            self.assertIsNotNone(find_window("Plot for " + LAUNCHER_TITLE))
            pid = run(["xdotool", "getwindowpid", window]).stdout.strip()
            with open("/proc/%s/environ" % pid, "rb") as f:
                environ = f.read().split(b"\0")
            home = os.path.join(PREFIX, ENV["VORTAN_DATADIR"])
            self.assertIn(b"VORTANSHAREDHOME=" + home.encode(), environ)
            self.assertEqual(os.readlink("/proc/%s/exe" % pid),
                             os.path.join(PREFIX, ENV["VORTAN_LIBEXECDIR"], "loop_designer_gui"))
        finally:
            self.stop(program)

    def test_a_shared_directory_that_is_set_is_left_to_the_program(self):
        need_tools(self, "xdotool")
        if not ENV.get("DISPLAY"):
            self.skipTest("no X server (run under xvfb-run)")
        program = self.start(user_env({"VORTANSHAREDHOME": os.path.join(self.dir, "none")}))
        try:
            self.assertIsNotNone(find_window(HOME_BOX_TITLE, program=program),
                                 self.explain(program, "no message box"))
            # The design window is up behind the box; the plot window never
            # opens without a shared directory.
            self.assertIsNone(find_window("Plot for " + LAUNCHER_TITLE, timeout=1.0))
        finally:
            self.stop(program)


class batch_example(Workspace):
    def test_the_guide_batch_run_needs_no_display_and_no_settings(self):
        if not built("GUI"):
            self.skipTest("loop_designer was not built")
        self.example("batch_run.sh", replace_prefix=True)
        env = user_env()
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VORTANSHAREDHOME"):
            env.pop(name, None)
        p = run(["bash", "batch_run.sh"], cwd=self.dir, env=env)
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(os.path.join(self.dir, "report.json")) as f:
            report = json.load(f)
        # The shipped design is one phase-noise case that raises no dialog.
        self.assertEqual((report["cases"], report["dialogs"]), (1, []))
        self.assertRegex(report["jitter_value"], r"^[0-9.]+ [fpn]s$")
        with open(os.path.join(self.dir, "noise.epsc"), "rb") as f:
            self.assertTrue(f.read().startswith(b"%!PS-Adobe-3.0 EPSF-3.0"))

        # The installed program reports what the built one does on the same files.
        examples = os.path.join(SOURCE, "loop_designer", "files", "examples")
        built_run = run([os.path.join(ENV["VORTAN_BUILD_DIR"], "loop_designer", "app",
                                      "loop_designer"), "batch",
                         os.path.join(examples, "noise_design.mat"),
                         "--mask", os.path.join(examples, "noise_mask.dat")],
                        env=dict(env, VORTANSHAREDHOME=os.path.join(SOURCE, "shared_home")))
        self.assertEqual(built_run.returncode, 0, built_run.stderr)
        self.assertEqual(json.loads(built_run.stdout), report)


class readme_examples(unittest.TestCase):
    """The guide shows each example file verbatim, marked by the comment
    `<!-- example: docs/examples/NAME -->` right above its code block; every
    code block of the guide is one of them and every file is shown once."""

    GUIDE = "## Using the installed suite"

    def test_the_guide_shows_every_example_file_as_it_is(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        self.assertIn(self.GUIDE, readme)
        guide = readme.split(self.GUIDE, 1)[1]
        guide = re.split(r"^## ", guide, maxsplit=1, flags=re.M)[0]
        blocks = re.findall(r"^(?:<!-- example: (\S+) -->\n)?```[a-z]*\n(.*?)^```$", guide,
                            re.M | re.S)
        shown = []
        for path, code in blocks:
            self.assertTrue(path, "a code block without its example file:\n" + code)
            with open(os.path.join(SOURCE, path)) as f:
                self.assertEqual(code, f.read(), path)
            shown.append(os.path.relpath(os.path.join(SOURCE, path), EXAMPLES))
        self.assertEqual(sorted(shown), sorted(files_below(EXAMPLES)))


class debian_package(unittest.TestCase):
    """The package is made once and unpacked into a scratch folder."""

    @classmethod
    def setUpClass(cls):
        for tool in ("dpkg-deb", "dpkg-shlibdeps", "dpkg-query", "file", "readelf"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest("%s is missing" % tool)
        if not os.path.isdir(PREFIX):
            raise AssertionError("no installed tree at %s (install_into_prefix has not run)"
                                 % PREFIX)
        cls.dir = tempfile.mkdtemp(prefix="vortan_deb_")
        out = os.path.join(cls.dir, "deb")
        p = run([ENV["VORTAN_CPACK"], "-G", "DEB", "--config",
                 os.path.join(ENV["VORTAN_BUILD_DIR"], "CPackConfig.cmake"), "-B", out],
                timeout=900)
        if p.returncode != 0:
            raise AssertionError("cpack failed:\n" + p.stdout + p.stderr)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError("cpack made %s, not one .deb" % debs)
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.dir, "root")
        p = run(["dpkg-deb", "-x", cls.deb, cls.root])
        if p.returncode != 0:
            raise AssertionError(p.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def package_of(self, soname):
        """The Debian package that provides the shared library soname here."""
        for line in run(["ldconfig", "-p"]).stdout.splitlines():
            parts = line.split()
            if parts and parts[0] == soname and "x86-64" in line:
                path = parts[-1]
                for candidate in (path, os.path.realpath(path), "/usr" + path):
                    p = run(["dpkg-query", "-S", candidate])
                    if p.returncode == 0:
                        return p.stdout.split(":")[0]
        self.fail("no package provides %s" % soname)

    def test_metadata_contents_and_a_checker_run(self):
        self.assertEqual(self.field("Package"), "vortan")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), "amd64")
        self.assertRegex(self.field("Maintainer"), r".+ <.+>")
        self.assertIn("loop_designer", self.field("Description"))
        self.assertIn("octave", self.field("Recommends").split(", "))

        # Depends names the package of every library an installed program or
        # library loads, and what the program loads by name at run time.
        depends = {re.split(r"[ (]", d.strip())[0] for d in self.field("Depends").split(",")}
        self.assertLessEqual({"qt6-qpa-plugins", "fonts-dejavu-core"}, depends)
        ours = {"libbinwave_lib.so.0", "librawwave_lib.so.0"}
        for path in elf_files(self.root):
            for soname in re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic_section(path)):
                if soname not in ours:
                    with self.subTest(file=os.path.relpath(path, self.root), soname=soname):
                        self.assertIn(self.package_of(soname), depends)

        # The package holds the installed tree under /usr, nothing more or less.
        listing = run(["dpkg-deb", "-c", self.deb]).stdout.splitlines()
        packaged = {re.sub(r" -> .*$", "", line.split(None, 5)[5])[len("./usr/"):]
                    for line in listing if not line.startswith("d")}
        # vortan_wave goes to Debian's own folder under /usr.
        scratch = python_dir(PREFIX) + "/"
        installed = {f.replace(scratch, python_dir("/usr") + "/", 1) for f in files_below(PREFIX)}
        self.assertEqual(sorted(packaged), sorted(installed))
        if built("PYTHON"):
            self.assertIn("lib/python3/dist-packages/vortan_wave/__init__.py", packaged)
            self.assertIn("python3-numpy", depends)
            recommends = {r.strip() for r in self.field("Recommends").split(",")}
            self.assertLessEqual({"python3-pandas", "python3-matplotlib", "python3-distributed"},
                                 recommends)

        gate = os.path.join(self.root, "usr", ENV["VORTAN_BINDIR"], "verilator_gate")
        makefile = os.path.join(self.dir, "Vcounter.mk")
        open(makefile, "w").close()
        p = run([gate, makefile, "counter", "work"])
        self.assertEqual((p.returncode, p.stdout), (0, "\n--- Note: Vortan is OK with Verilator "
                                                       "result on module 'counter' (lib 'work') ---\n"))
        scan = os.path.join(self.root, "usr", ENV["VORTAN_BINDIR"], "ngspice_logscan")
        p = run([scan, os.path.join(self.dir, "missing.log")])
        self.assertEqual(p.returncode, 1)
        self.assertIn("can't open file", p.stdout)

    def test_apt_would_install_it_here(self):
        # A simulation: apt resolves the dependencies against this system
        # and changes nothing.
        need_tools(self, "apt-get")
        p = run(["apt-get", "install", "--simulate", "--no-download", self.deb])
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertIn("Inst vortan (%s " % VERSION, p.stdout)
        self.assertIn("Conf vortan (%s " % VERSION, p.stdout)
        self.assertRegex(p.stdout, r" 0 to remove")


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in globals():
        print(__doc__)
        return 2
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[sys.argv[1]])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    # A case whose every test was skipped reports skipped, never passed.
    # (A skip in setUpClass is one skip and no test run.)
    return 77 if result.skipped and len(result.skipped) >= result.testsRun else 0


if __name__ == "__main__":
    sys.exit(main())
