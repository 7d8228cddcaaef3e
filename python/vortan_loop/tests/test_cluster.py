"""The same table on a real dask cluster of 127.0.0.1: a scheduler and two
worker processes, one of which is killed mid-run."""
import os
import signal
import socket
import subprocess
import sys
import time

import pandas as pd
import pytest

from conftest import DESIGNS, GAINS

distributed = pytest.importorskip("distributed")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@pytest.fixture
def cluster(tmp_path):
    port = free_port()
    address = f"tcp://127.0.0.1:{port}"
    env = dict(os.environ)
    bindir = os.path.dirname(sys.executable)
    procs = [subprocess.Popen([os.path.join(bindir, "dask-scheduler"), "--host", "127.0.0.1",
                               "--port", str(port), "--dashboard-address", ":0"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)]
    for _ in range(2):
        procs.append(subprocess.Popen(
            [os.path.join(bindir, "dask-worker"), address, "--nthreads", "1", "--nworkers", "1",
             "--host", "127.0.0.1", "--no-dashboard", "--no-nanny",
             "--local-directory", str(tmp_path)],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True))
    client = None
    try:
        client = distributed.Client(address, timeout="30s")
        client.wait_for_workers(2, timeout=60)
        yield client, procs[1:]
    finally:
        if client is not None:
            client.close()
        for p in procs:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in procs:
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def test_cluster_table_equals_one_process_even_when_a_worker_is_lost(vl, cluster):
    client, workers = cluster
    design = vl.design(**DESIGNS["order3"])
    n = 60_000
    local = vl.tolerance(design, GAINS[2], n=n, seed=5, limits={"phase_margin": (35, None)})
    started = time.monotonic()
    killed = []

    def kill_one(done, total):
        # After the first task is in, one worker dies with its task half run.
        if not killed:
            workers[0].kill()
            killed.append(done)

    remote = vl.tolerance(design, GAINS[2], n=n, seed=5, limits={"phase_margin": (35, None)},
                          client=client, progress=kill_one)
    assert killed and workers[0].wait(timeout=10) is not None
    assert time.monotonic() - started < 300
    pd.testing.assert_frame_equal(local, remote, check_exact=True)
    assert remote.attrs["yield"] == local.attrs["yield"]
