"""vortan-loop tolerance from the shell: the CSV reads back to the same
doubles as the module's table, from one process or a local cluster; the
figure is written; bad words refused."""
import os
import subprocess
import sys

import pandas as pd
import pytest

from conftest import SOURCE

DESIGN = os.path.join(SOURCE, "loop_designer", "files", "examples", "noise_design.mat")


def cli(*args):
    program = os.environ.get("VORTAN_LOOP_CLI")
    command = [sys.executable, program] if program else [sys.executable, "-m", "vortan_loop"]
    return subprocess.run(command + list(args), capture_output=True, text=True, timeout=300)


def test_csv_round_trips_and_plot_is_written(vl, tmp_path):
    out, png = tmp_path / "t.csv", tmp_path / "t.png"
    done = cli("tolerance", DESIGN, "--set", "kd=1", "--set", "kv=1e7", "-n", "300",
               "--seed", "4", "--dist", "normal", "--limit", "phase_margin=60:",
               "-o", str(out), "--plot", str(png))
    assert done.returncode == 0, done.stderr
    assert "yield" in done.stdout
    table = pd.read_csv(out, index_col="sample", float_precision="round_trip")
    expected = vl.tolerance(vl.open(DESIGN), {"kd": "1", "kv": "1e7"}, n=300, seed=4,
                            dist="normal", limits={"phase_margin": (60, None)})
    pd.testing.assert_frame_equal(table, expected, check_exact=True, check_names=False)
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_a_local_cluster_writes_the_same_table(vl, tmp_path):
    # Two tasks, one on each worker process of the cluster --workers starts.
    out = tmp_path / "t.csv"
    done = cli("tolerance", DESIGN, "--set", "kd=1", "--set", "kv=1e7", "-n", "20001",
               "--workers", "2", "--quiet", "-o", str(out))
    assert done.returncode == 0, done.stderr
    table = pd.read_csv(out, index_col="sample", float_precision="round_trip")
    expected = vl.tolerance(vl.open(DESIGN), {"kd": "1", "kv": "1e7"}, n=20001)
    pd.testing.assert_frame_equal(table, expected, check_exact=True, check_names=False)


@pytest.mark.parametrize("args,message", [
    (["--set", "kd=1", "--set", "kv=1e7", "-n", "0"], "n must be"),
    (["--set", "kd=1", "--set", "kv=1e7", "--limit", "pm=45:"], "'pm'"),
    (["--set", "kd=1", "--set", "kv=1e7", "--limit", "phase_margin"], "NAME=LOW:HIGH"),
    (["--set", "kd=-1", "--set", "kv=1e7"], "positive number"),
])
def test_bad_words_are_refused(tmp_path, args, message):
    done = cli("tolerance", DESIGN, *args, "-o", str(tmp_path / "t.csv"), "--quiet")
    assert done.returncode != 0
    assert message in done.stderr
    assert not (tmp_path / "t.csv").exists()
