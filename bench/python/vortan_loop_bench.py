"""vortan_loop's Monte Carlo against its floors, in one run.

(a) samples per second on one core: vortan_loop.tolerance() on a
    third-order Butterworth loop without noise against the same recompute of
    loop and read-outs called straight from C++ (bench_loop_tolerance, the
    same design run), best of 3 rounds taken in turn. Targets: Python >=
    0.8x the floor and >= 10,000 samples/s.
(c) N samples (default 10^6) on a local dask cluster of 2 worker processes
    on 127.0.0.1 against the same in one process, best of 2 rounds taken in
    turn. Target: >= 1.7x. The cluster's start is left out; the table it
    gives must equal the local one.

Usage: PYTHONPATH=build/default/python python3 bench/python/vortan_loop_bench.py
           build/default/bench/loop_tolerance/bench_loop_tolerance [N for (c)]
"""
import subprocess
import sys
import time

import pandas as pd

import vortan_loop

DESIGN = dict(order=3, shape="butterworth", loop_type=2, fo=1e4, fz_fo=0.25, ref_freq=1e6,
              out_freq=1e8, plot="step")
GAINS = {"icp": 1e-3, "kv": 1e7}
SAMPLES_A = 20000


def best_of(runs, job):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        out = job()
        best = min(best, time.perf_counter() - start)
    return best, out


def floor_rate(floor_program):
    out = subprocess.run([floor_program, str(SAMPLES_A)], capture_output=True, text=True,
                         check=True).stdout
    return float(out.split()[1])


def bench_a(floor_program, design, rounds=3):
    # The two take turns, so that a slow spell of a shared machine falls on
    # both alike; each figure is its best round.
    best_floor, took = 0.0, float("inf")
    for _ in range(rounds):
        best_floor = max(best_floor, floor_rate(floor_program))
        took = min(took, best_of(1, lambda: vortan_loop.tolerance(design, GAINS, n=SAMPLES_A))[0])
    rate = SAMPLES_A / took
    print(f"(a) one core, {SAMPLES_A} samples: Python {rate:,.0f}/s, C++ floor "
          f"{best_floor:,.0f}/s, ratio {rate / best_floor:.2f}x (target >= 0.8x, "
          f">= 10,000/s)")


def two_process_ceiling(floor_program):
    """What two processes get on this machine now: the C++ floor run twice
    at once against once alone (other work on a shared machine takes cores
    that a cluster of 2 workers then cannot have)."""
    def rate_of(out):
        return float(out.split()[1])

    alone = rate_of(subprocess.run([floor_program, str(SAMPLES_A)], capture_output=True,
                                   text=True, check=True).stdout)
    both = [subprocess.Popen([floor_program, str(SAMPLES_A)], stdout=subprocess.PIPE, text=True)
            for _ in range(2)]
    together = sum(rate_of(p.communicate()[0]) for p in both)
    return together / alone


def bench_c(design, n, floor_program, rounds=2):
    from distributed import Client

    from vortan_loop.local_cluster import local_cluster

    took_local = took_cluster = float("inf")
    # One process and the cluster take turns; each figure is its best. The
    # one process runs with no cluster up, whose idle processes would take
    # from it.
    for _ in range(rounds):
        took, local = best_of(1, lambda: vortan_loop.tolerance(design, GAINS, n=n))
        took_local = min(took_local, took)
        # The cluster `vortan-loop tolerance --workers 2` starts.
        with local_cluster(2) as cluster, Client(cluster) as client:
            # Each worker makes the design run once; done before the clock
            # starts.
            vortan_loop.tolerance(design, GAINS, n=20000, client=client)
            took, remote = best_of(1, lambda: vortan_loop.tolerance(design, GAINS, n=n,
                                                                    client=client))
            took_cluster = min(took_cluster, took)
        pd.testing.assert_frame_equal(local, remote, check_exact=True)
    ceiling = two_process_ceiling(floor_program)
    print(f"(c) {n:,} samples: one process {took_local:.1f} s, 2 workers {took_cluster:.1f} s, "
          f"speed-up {took_local / took_cluster:.2f}x (target >= 1.7x; two C++ floor "
          f"processes get {ceiling:.2f}x on this machine now); tables equal; best of {rounds} "
          f"rounds taken in turn")


def main():
    design = vortan_loop.design(**DESIGN)
    bench_a(sys.argv[1], design)
    bench_c(design, int(float(sys.argv[2])) if len(sys.argv) > 2 else 1_000_000, sys.argv[1])


if __name__ == "__main__":
    main()
