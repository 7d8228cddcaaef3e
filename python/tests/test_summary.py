"""vortan_wave.summarize and map_files, in this process and on real dask
clusters on 127.0.0.1: a LocalCluster of 2 worker processes, and a
dask-scheduler with two dask-worker processes started and stopped here.
Every run must give the in-process table exactly (the same reader and the
same numpy reductions run on the same bytes: 0 ulps), whatever the cluster,
and a worker killed with SIGKILL mid-run costs nothing but time."""
import math
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import vortan_wave
from conftest import hspice_bytes, write_block

pd = pytest.importorskip("pandas")
distributed = pytest.importorskip("distributed")

FLOATS = ["min", "max", "mean", "rms", "first", "last"]
# No cluster step of a test may take longer than this.
BOUND = 120


@pytest.fixture(scope="module")
def files(tmp_path_factory, ngspice_runs):
    """Mixed small files, good and damaged; (good paths, damaged paths)."""
    folder = tmp_path_factory.mktemp("many")
    good = [write_block(folder / "a.bin", 32, "current", 700, ["TIME", "a", "b"]),
            write_block(folder / "b.bin", 64, "old", 2100, ["TIME", "x", "x", "y"])]
    swept = folder / "c.tr0"
    swept.write_bytes(hspice_bytes(["TIME", "v(out)"], ["1", "1"],
                                   [[25.0, 0, 1, 1, 2], [75.0, 0, 3, 1, 5, 2, 8]],
                                   sweep_names=["temp"], big=True, values_per_block=3))
    ac = folder / "d.ac0"
    ac.write_bytes(hspice_bytes(["HERTZ", "v(out)"], ["2", "1"], [[1, 3, -4, 2, 0, 1]],
                                num_main_vars=2))
    good += [str(swept), str(ac)]
    for name, path in ngspice_runs.items():
        good.append(str(shutil.copy(path, folder / f"{name}.raw")))
    damaged = []
    with open(good[0], "rb") as f:
        block = f.read()
    (folder / "cut.bin").write_bytes(block[:30])
    (folder / "empty.raw").write_bytes(b"")
    with open(ngspice_runs["tran"], "rb") as f:
        raw = f.read()
    (folder / "short.raw").write_bytes(raw[:len(raw) - 100])
    damaged = [str(folder / n) for n in ("cut.bin", "empty.raw", "short.raw")]
    damaged.append(str(folder / "missing.raw"))
    return good, damaged


@pytest.fixture(scope="module")
def local_cluster():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None,
                                       silence_logs=50)
    client = distributed.Client(cluster)
    client.wait_for_workers(2, timeout=BOUND)
    yield client
    client.close()
    cluster.close()


def test_rows_per_file_signal_and_sweep(files):
    good, damaged = files
    table = vortan_wave.summarize(good + damaged)
    assert list(table.columns) == ["file", "signal", "sweep", "points", "min", "max", "mean",
                                   "rms", "first", "last", "error"]
    ok = table[table.error == ""]
    # Every signal of every good file, each sweep, once; a name listed twice
    # (b.bin) is its first signal, once.
    for path in good:
        w = vortan_wave.load(path)
        rows = ok[ok.file == path]
        assert list(dict.fromkeys(rows.signal)) == list(dict.fromkeys(w.names))
        assert len(rows) == len(dict.fromkeys(w.names)) * w.sweeps
    bad = table[table.error != ""]
    assert sorted(bad.file) == sorted(damaged)
    assert (bad.signal == "").all() and (bad.points == 0).all() and bad["min"].isna().all()
    for path, message in zip(bad.file, bad.error):
        with pytest.raises(vortan_wave.FormatError) as e:
            vortan_wave.load(path)
        assert message == str(e.value)


def test_statistics(files):
    good, _ = files
    path = good[1]
    table = vortan_wave.summarize([path], signals=["y", "x"])
    assert list(table.signal) == ["y", "x"]
    y = vortan_wave.load(path)["y"]
    row = table.iloc[0]
    assert (row.points, row["min"], row["max"], row["first"], row["last"]) == (
        len(y), y.min(), y.max(), y[0], y[-1])
    assert math.isclose(row["mean"], y.mean(), rel_tol=1e-15)
    assert math.isclose(row.rms, math.sqrt(np.mean(y * y)), rel_tol=1e-14)
    # The swept file: one row per sweep; the AC file: statistics of |v|.
    swept = vortan_wave.summarize([good[2]], signals=["v(out)"])
    assert list(swept.sweep) == [0, 1] and list(swept.points) == [2, 2]
    assert list(swept["last"]) == [2.0, 5.0]
    ac = vortan_wave.summarize([good[3]], signals=["v(out)"]).iloc[0]
    assert (ac["min"], ac["max"]) == (1.0, 5.0)
    missing = vortan_wave.summarize([path], signals=["nothing"]).iloc[0]
    assert missing.error == "no signal 'nothing' in the file"


def test_local_cluster_gives_the_in_process_table(files, local_cluster):
    paths = files[0] + files[1]
    here = vortan_wave.summarize(paths)
    there = vortan_wave.summarize(paths, client=local_cluster)
    pd.testing.assert_frame_equal(there, here, check_exact=True)


def test_map_files_here_and_on_the_cluster(files, local_cluster):
    good, damaged = files
    paths = good[:2] + damaged[:1] + good[2:3]

    def measure(w):
        if w.format == "hspice":
            raise RuntimeError("no HSPICE here")
        return (w.names, float(np.abs(w[w.names[-1]]).max()))

    for client in (None, local_cluster):
        out = vortan_wave.map_files(measure, paths, client=client)
        assert out[0] == (["TIME", "a", "b"], float(vortan_wave.load(good[0])["b"].max()))
        assert out[1][0] == ["TIME", "x", "x", "y"]
        assert isinstance(out[2], vortan_wave.FormatError)
        assert isinstance(out[3], RuntimeError) and str(out[3]) == "no HSPICE here"


def test_a_worker_killed_mid_run_costs_nothing_but_time(tmp_path, local_cluster):
    # 300 files of 4 MB (hard links of one file: distinct paths, one disk
    # copy), so that the run lasts long enough to lose a worker in it.
    source = write_block(tmp_path / "src.bin", 64, "current", 170_000, ["TIME", "a", "b"])
    paths = []
    for i in range(300):
        os.link(source, tmp_path / f"f{i:03d}.bin")
        paths.append(str(tmp_path / f"f{i:03d}.bin"))
    here = vortan_wave.summarize(paths)

    result = {}
    run = threading.Thread(
        target=lambda: result.update(table=vortan_wave.summarize(paths, client=local_cluster)))
    pids = local_cluster.run(os.getpid)
    run.start()
    end = time.monotonic() + BOUND
    killed = None
    while killed is None and time.monotonic() < end:
        busy = [w for w, tasks in local_cluster.processing().items() if tasks]
        done = local_cluster.run_on_scheduler(
            lambda dask_scheduler: sum(t.state == "memory" for t in dask_scheduler.tasks.values()))
        if busy and done >= 20:
            assert done < len(paths), "the run ended before a worker could be killed"
            killed = busy[0]
            os.kill(pids[killed], signal.SIGKILL)
        time.sleep(0.005)
    assert killed is not None
    run.join(BOUND)
    assert not run.is_alive(), "the run did not finish after the kill"
    table = result["table"]
    assert (table.error == "").all()
    assert len(table) == 3 * len(paths)
    assert not table.duplicated(["file", "signal", "sweep"]).any()
    pd.testing.assert_frame_equal(table, here, check_exact=True)
    # The nanny brings a fresh worker back for the next test.
    local_cluster.wait_for_workers(2, timeout=BOUND)


def read_table(path):
    floats = {c: [""] for c in FLOATS}
    return pd.read_csv(path, dtype={"file": str, "signal": str, "error": str},
                       keep_default_na=False, na_values=floats, float_precision="round_trip")


def cli(*args, **kw):
    return subprocess.run([sys.executable, "-m", "vortan_wave", "summary", *args],
                          capture_output=True, text=True, timeout=BOUND, **kw)


def test_cli_here_and_on_a_local_cluster(files, tmp_path):
    good, damaged = files
    listing = tmp_path / "list.txt"
    listing.write_text("\n".join(good[2:] + damaged) + "\n")
    here = vortan_wave.summarize(good + damaged)
    for where in ([], ["--workers", "2"]):
        out = tmp_path / "out.csv"
        p = cli(*good[:2], "--from", str(listing), *where, "-o", str(out))
        assert p.returncode == 1, p.stderr  # damaged files are in the list
        pd.testing.assert_frame_equal(read_table(out), here, check_exact=True)
    p = cli(*good[:2])
    assert p.returncode == 0 and p.stdout.startswith("file,signal,sweep,points,")


def test_cli_refuses_what_it_cannot_write(files, tmp_path):
    p = cli(files[0][0], "-o", str(tmp_path / "out.xlsx"))
    assert p.returncode == 2 and ".csv or .parquet" in p.stderr


@pytest.fixture
def dask_cluster(tmp_path):
    """A dask-scheduler and two dask-worker processes on 127.0.0.1, stopped
    at the end; their address."""
    for tool in ("dask-scheduler", "dask-worker"):
        if shutil.which(tool) is None:
            pytest.skip(f"{tool} is missing")
    scheduler_file = tmp_path / "scheduler.json"
    log = open(tmp_path / "cluster.log", "w")
    started = []

    # The workers import vortan_wave from where this process does.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p))

    def start(*cmd):
        started.append(subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT,
                                        cwd=tmp_path, env=env))

    try:
        start("dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
              "--scheduler-file", str(scheduler_file))
        end = time.monotonic() + BOUND
        while not scheduler_file.exists() and time.monotonic() < end:
            time.sleep(0.1)
        assert scheduler_file.exists(), "the scheduler never started"
        for _ in range(2):
            start("dask-worker", "--scheduler-file", str(scheduler_file), "--host", "127.0.0.1",
                  "--nthreads", "1", "--no-dashboard")
        with distributed.Client(scheduler_file=str(scheduler_file), timeout=BOUND) as client:
            client.wait_for_workers(2, timeout=BOUND)
            yield client
    finally:
        for p in reversed(started):
            p.terminate()
        for p in reversed(started):
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        log.close()


def test_a_running_dask_cluster_gives_the_in_process_table(files, dask_cluster, tmp_path):
    paths = files[0] + files[1]
    here = vortan_wave.summarize(paths)
    pd.testing.assert_frame_equal(vortan_wave.summarize(paths, client=dask_cluster), here,
                                  check_exact=True)
    # The workers run in another folder: a path relative to this one is
    # opened by its absolute form, and the table names it as given.
    relative = [os.path.relpath(p) for p in paths]
    there = vortan_wave.summarize(relative, client=dask_cluster)
    assert list(dict.fromkeys(there.file)) == relative
    pd.testing.assert_frame_equal(there.drop(columns="file"), here.drop(columns="file"),
                                  check_exact=True)
    out = tmp_path / "out.csv"
    p = cli(*paths, "--scheduler", dask_cluster.scheduler.address, "-o", str(out))
    assert p.returncode == 1, p.stderr
    pd.testing.assert_frame_equal(read_table(out), here, check_exact=True)


def children_of(pid):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                out.append(int(entry))
    return out


def test_ctrl_c_ends_the_run_and_its_local_cluster(tmp_path):
    source = write_block(tmp_path / "src.bin", 64, "current", 400_000, ["TIME", "a", "b"])
    paths = []
    for i in range(2000):
        os.link(source, tmp_path / f"f{i:04d}.bin")
        paths.append(str(tmp_path / f"f{i:04d}.bin"))
    listing = tmp_path / "list.txt"
    listing.write_text("\n".join(paths))
    p = subprocess.Popen([sys.executable, "-m", "vortan_wave", "summary", "--from", str(listing),
                          "--workers", "2", "-o", str(tmp_path / "out.csv")],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        # Interrupt once the cluster's workers are up.
        end = time.monotonic() + BOUND
        workers = []
        while len(workers) < 2 and time.monotonic() < end and p.poll() is None:
            workers = [c for c in children_of(p.pid)
                       if "python" in open(f"/proc/{c}/cmdline").read()]
            time.sleep(0.2)
        assert len(workers) >= 2, "no local cluster came up"
        time.sleep(1.0)
        p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=BOUND)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    assert p.returncode == 130, err
    assert "interrupted" in err
    assert not (tmp_path / "out.csv").exists()
    end = time.monotonic() + 30
    while time.monotonic() < end and any(os.path.exists(f"/proc/{w}") for w in workers):
        time.sleep(0.2)
    assert not any(os.path.exists(f"/proc/{w}") for w in workers)
