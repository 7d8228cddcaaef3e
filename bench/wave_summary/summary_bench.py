"""vortan_wave.summarize over 200 files of 16 MiB in mixed formats, in one
run: a plain loop over vortan_wave.load and numpy (the baseline), the
in-process summary on threads, and the summary on local dask clusters of 1
and of 2 worker processes (one thread each) on 127.0.0.1.

Four formats, 16 MiB each, 8 signals: block 9601 (floats), block 9602 in
the old layout (doubles, big-endian block words), HSPICE 9601 (floats, one
sweep with its end mark) and an ngspice raw transient (doubles). Two files
of each are written and linked to 200 paths (50 a format): distinct paths,
one disk copy per file; the page cache is warm for every contender (one
warm-up pass first), so the figures are the readers' and the reductions'
work and the cluster's overhead, not the disk's. Each contender runs
RUNS times, round after round, best kept; the clusters are started
before any timing.

Figures: time of each, files a second, the cluster's overhead per file
(cluster time minus the in-process time of the same parallelism, over the
file count: the 1-worker cluster against the summary's own loop on one
thread, the 2-worker cluster against the threads) and the ratio of the
clusters to the plain loop. The plain loop squares each signal into a
temporary for its rms, as numpy users write it; the summary sums the
squares in one pass (einsum), which is much of why it is the faster.

Usage: PYTHONPATH=build/default/python python3 bench/wave_summary/summary_bench.py
           [folder, default $TMPDIR or /tmp] [files, 200] [MiB a file, 16]
"""
import logging
import math
import os
import shutil
import sys
import tempfile
import time

import numpy as np

import vortan_wave

RUNS = 3
SIGNALS = 8
MIB = 1 << 20


def frame(words, payload, order):
    head = np.array(words + [len(payload)], dtype=order + "i4").tobytes()
    return head + payload + np.array([len(payload)], dtype=order + "i4").tobytes()


def values(count, seed):
    """A smooth trace per signal, as a simulation gives: distinct per file."""
    t = np.arange(count, dtype=np.float64)
    return np.sin(t * (1e-4 * (seed + 1))) * 2.5 + (t % 97) * 1e-3


def write_block(path, bits, order, size, seed):
    names = ["TIME"] + [f"v(n{i})" for i in range(1, SIGNALS)]
    text = "%4d%4d%4d%4d" % (SIGNALS, 0, 0, 0) + ("9602" if bits == 64 else "9601")
    text = (text + "    Output Signals from C++ Simulation.").ljust(264)
    text += " ".join("1" for _ in names) + " " + "".join(n + "  " for n in names) + "$&%#    "
    item = bits // 8
    data = values(size // item, seed).astype("<f8" if bits == 64 else "<f4")
    with open(path, "wb") as out:
        out.write(frame([4, 112, 4], text.encode(), order))
        for at in range(0, len(data), 2048):
            out.write(frame([item, 128, item], data[at:at + 2048].tobytes(), order))


def write_hspice(path, size, seed):
    names = ["TIME"] + [f"v(n{i})" for i in range(1, SIGNALS)]
    text = ("%04d%04d%04d0000" % (SIGNALS, 0, 0) + "9601    * bench circuit").ljust(256)
    text += "".join("       " + t for t in ["1"] + ["1"] * (SIGNALS - 1)) + "\n"
    text += "".join(n + "    " for n in names) + "$&%#    "
    rows = size // (4 * SIGNALS)
    data = np.append(values(rows * SIGNALS, seed), 1e30).astype("<f4")
    with open(path, "wb") as out:
        out.write(frame([4, 49, 4], text.encode(), "<"))
        for at in range(0, len(data), 2048):
            out.write(frame([4, 49, 4], data[at:at + 2048].tobytes(), "<"))


def write_raw(path, size, seed):
    points = size // (8 * SIGNALS)
    head = ("Title: bench circuit\nDate: Tue Dec 15 00:00:00  2026\n"
            "Plotname: Transient Analysis\nFlags: real\n"
            f"No. Variables: {SIGNALS}\nNo. Points: {points}\nVariables:\n\t0\ttime\ttime\n")
    head += "".join(f"\t{v}\tv(n{v})\tvoltage\n" for v in range(1, SIGNALS))
    data = values(points * SIGNALS, seed).reshape(points, SIGNALS)
    data[:, 0] = np.arange(points) * 1e-9
    with open(path, "wb") as out:
        out.write((head + "Binary:\n").encode())
        out.write(data.astype("<f8").tobytes())


def write_files(folder, count, size):
    writers = [lambda p, s: write_block(p, 32, "<", size, s),
               lambda p, s: write_block(p, 64, ">", size, s),
               lambda p, s: write_hspice(p, size, s),
               lambda p, s: write_raw(p, size, s)]
    sources = []
    for k, write in enumerate(writers):
        for copy in range(2):
            path = os.path.join(folder, f"source{k}{copy}.dat")
            write(path, 2 * k + copy)
            sources.append(path)
    paths = []
    for i in range(count):
        path = os.path.join(folder, f"run{i:04d}.dat")
        os.link(sources[(i % 4) * 2 + (i // 4) % 2], path)
        paths.append(path)
    return paths


def plain_loop(paths):
    """What a user writes today: load each file, numpy per signal."""
    rows = []
    for path in paths:
        w = vortan_wave.load(path)
        for name in w.names:
            v = w[name]
            if np.iscomplexobj(v):
                v = np.abs(v)
            rows.append((path, name, len(v), v.min(), v.max(), v.mean(),
                         math.sqrt(np.square(v).mean()), v[0], v[-1]))
    return rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("TMPDIR", "/tmp")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    size = int(float(sys.argv[3]) * MIB) if len(sys.argv) > 3 else 16 * MIB
    import distributed

    work = tempfile.mkdtemp(prefix="summary_bench_", dir=folder)
    try:
        t0 = time.perf_counter()
        paths = write_files(work, count, size)
        print(f"{count} files of {size / MIB:g} MiB (4 formats, {SIGNALS} signals), written in "
              f"{time.perf_counter() - t0:.1f} s; cores: {os.cpu_count()}; "
              f"load average {os.getloadavg()[0]:.2f}")
        table = vortan_wave.summarize(paths)  # warm-up: page cache, imports
        assert (table.error == "").all(), table[table.error != ""].error.iloc[0]
        one_thread = vortan_wave.summary.summarize_file
        threads_here = vortan_wave.summary._threads()
        clusters = {}
        try:
            for workers in (1, 2):
                t0 = time.perf_counter()
                cluster = distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                                   processes=True, host="127.0.0.1",
                                                   dashboard_address=None,
                                                   silence_logs=logging.ERROR)
                client = distributed.Client(cluster)
                client.wait_for_workers(workers)
                clusters[workers] = (cluster, client)
                print(f"  (cluster of {workers} started in {time.perf_counter() - t0:.2f} s, "
                      f"not counted)")
                there = vortan_wave.summarize(paths, client=client)
                assert there.equals(table), "the cluster's table differs"
            contenders = {
                "plain loop": lambda: plain_loop(paths),
                "summary, 1 thread": lambda: [one_thread(p) for p in paths],
                "in-process threads": lambda: vortan_wave.summarize(paths),
                "cluster of 1": lambda: vortan_wave.summarize(paths, client=clusters[1][1]),
                "cluster of 2": lambda: vortan_wave.summarize(paths, client=clusters[2][1]),
            }
            # Round after round, every contender once a round: a machine
            # whose load changes during the run weighs on all alike.
            figures = {name: math.inf for name in contenders}
            for _ in range(RUNS):
                for name, work in contenders.items():
                    t0 = time.perf_counter()
                    work()
                    figures[name] = min(figures[name], time.perf_counter() - t0)
        finally:
            for cluster, client in clusters.values():
                client.close()
                cluster.close()

        plain = figures["plain loop"]
        print(f"{'contender':<22}{'time (s)':>10}{'files/s':>10}{'MiB/s':>10}")
        for name, t in figures.items():
            print(f"{name:<22}{t:>10.3f}{count / t:>10.1f}{count * size / MIB / t:>10.0f}")
        single = figures["summary, 1 thread"]
        one = figures["cluster of 1"]
        two = figures["cluster of 2"]
        here = figures["in-process threads"]
        print(f"cluster of 1 / plain loop: {one / plain:.3f}x; "
              f"overhead over the summary on 1 thread here {1e3 * (one - single) / count:+.2f} "
              f"ms a file")
        print(f"cluster of 2 vs in-process threads ({threads_here} threads): "
              f"overhead {1e3 * (two - here) / count:+.2f} ms a file, {two / here:.3f}x")
        print(f"cluster of 2 / plain loop: {two / plain:.3f}x; load average now "
              f"{os.getloadavg()[0]:.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
