"""vortan_wave against the numpy peer of the readers' benchmark, in one run.

The readers' four files (9602 with 4 signals, 9601 with 2,000 signals, a raw
transient of 8 variables, a raw AC of 500 complex ones) are written here, and
the job is theirs too: every signal of the file as a numpy array of its own.
Each contender runs in a process of its own, best of 3 with the page cache
warm, and measures its own work, not the interpreter's start:
  vortan_wave   vortan_wave.load(path), then every w[name]
  numpy peer    bench/readers/readers_peer.py, numpy doing it the plain way
Then 2 raw files loaded in 2 threads against the same 2 one after the other,
in one process, next to the machine's own ceiling for that: numpy copying
the same bytes in 2 threads against one after the other (a load is a few
passes over memory, so where one thread already fills the memory bus, two
cannot do better than the copy does).

Usage: PYTHONPATH=build/default/python python3 bench/python/vortan_wave_bench.py
           [folder, default $TMPDIR or /tmp] [size scale, 1.0]
"""
import os
import resource
import subprocess
import sys
import threading
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "..", "readers", "readers_peer.py")
RUNS = 3
MIB = 1 << 20


def block_header(names, version):
    text = "%4d%4d%4d%4d" % (len(names), 0, 0, 0) + version
    text += "    Output Signals from C++ Simulation."
    text = text.ljust(264) + " ".join("1" for _ in names) + " "
    return (text + "".join(n + "  " for n in names) + "$&%#    ").encode()


def block(words, payload):
    head = np.array(words + [len(payload)], dtype="<i4").tobytes()
    return head + payload + np.array([len(payload)], dtype="<i4").tobytes()


def write_block_format(path, bits, signals, size):
    """The readers' block file: values (i % 1000003) * 0.5 in blocks of 2048."""
    names = ["TIME"] + [f"sig{i}" for i in range(1, signals)]
    text = block_header(names, "9602" if bits == 64 else "9601")
    item = bits // 8
    total = size // item
    with open(path, "wb") as out:
        for start in range(0, len(text), 8192):
            out.write(block([4, 112, 4], text[start:start + 8192]))
        chunk = 2048 * 256
        for first in range(0, total, chunk):
            n = min(chunk, total - first)
            values = (np.arange(first, first + n) % 1000003) * 0.5
            values = values.astype("<f8" if bits == 64 else "<f4")
            parts = []
            for b in range(0, n, 2048):
                parts.append(block([item, 128, item], values[b:b + 2048].tobytes()))
            out.write(b"".join(parts))


def write_raw(path, signals, size, ac):
    """An ngspice raw file laid out the way ngspice writes it."""
    per_point = 2 * signals if ac else signals
    points = size // (8 * per_point)
    head = ("Title: generated benchmark circuit\nDate: Tue Dec 15 00:00:00  2026\n"
            f"Plotname: {'AC Analysis' if ac else 'Transient Analysis'}\n"
            f"Flags: {'complex' if ac else 'real'}\nNo. Variables: {signals}\n"
            f"No. Points: {points}\nVariables:\n")
    head += "\t0\tfrequency\tfrequency\tgrid=3\n" if ac else "\t0\ttime\ttime\n"
    head += "".join(f"\t{v}\tv(n{v})\tvoltage\n" for v in range(1, signals))
    with open(path, "wb") as out:
        out.write((head + "Binary:\n").encode())
        rows = max(1, (64 * MIB) // (8 * per_point))
        for p in range(0, points, rows):
            n = min(rows, points - p)
            out.write((np.arange(p, p + n)[:, None] * 1e-3 + np.arange(per_point)).tobytes())


def measure(work):
    usage0 = resource.getrusage(resource.RUSAGE_SELF)
    t0 = time.perf_counter()
    result = work()
    wall = time.perf_counter() - t0
    usage1 = resource.getrusage(resource.RUSAGE_SELF)
    cpu = (usage1.ru_utime + usage1.ru_stime) - (usage0.ru_utime + usage0.ru_stime)
    faults = (usage1.ru_minflt + usage1.ru_majflt) - (usage0.ru_minflt + usage0.ru_majflt)
    assert result
    return wall, cpu, faults


def in_threads(work, count):
    results = [None] * count

    def one(i):
        results[i] = work(i)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return all(results)


def child(what, paths):
    import vortan_wave

    def every_array(path):
        w = vortan_wave.load(path)
        return [w[n] for n in w]

    if what in ("copy serial", "copy parallel"):
        size = sum(os.path.getsize(p) for p in paths) // len(paths)
        sources = [np.ones(size // 8) for _ in paths]
        targets = [np.ones(size // 8) for _ in paths]

        def copy(i):
            np.copyto(targets[i], sources[i])
            return True

        if what == "copy serial":
            figures = measure(lambda: [copy(i) for i in range(len(paths))])
        else:
            figures = measure(lambda: in_threads(copy, len(paths)))
        print("%.6f %.6f %d" % figures)
        return
    if what == "load":
        figures = measure(lambda: every_array(paths[0]))
    elif what == "serial":
        figures = measure(lambda: [every_array(p) for p in paths])
    else:
        figures = measure(lambda: in_threads(lambda i: every_array(paths[i]), len(paths)))
    print("%.6f %.6f %d" % figures)


def in_process(args):
    out = subprocess.run([sys.executable, *args], check=True, capture_output=True, text=True)
    wall, cpu, faults = out.stdout.split()
    return float(wall), float(cpu), int(faults)


def best(args):
    return min((in_process(args) for _ in range(RUNS)), key=lambda f: f[0])


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3:])
        return 0
    folder = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("TMPDIR", "/tmp")
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    me = os.path.abspath(__file__)
    files = [
        ("9602, 4 signals", "block", "a.tr0", lambda p, s: write_block_format(p, 64, 4, s), 256),
        ("9601, 2,000 signals", "block", "b.tr0",
         lambda p, s: write_block_format(p, 32, 2000, s), 128),
        ("ngspice raw transient, 8 variables", "raw", "c.raw",
         lambda p, s: write_raw(p, 8, s, False), 512),
        ("ngspice raw AC, 500 complex variables", "raw", "d.raw",
         lambda p, s: write_raw(p, 500, s, True), 256),
    ]
    print(f"best of {RUNS}, page cache warm; ratio = numpy peer time / vortan_wave time "
          "(target 2x)")
    for label, kind, name, write, mib in files:
        path = os.path.join(folder, "vortan_wave_bench_" + name)
        write(path, int(mib * scale * MIB))
        try:
            in_process([PEER, kind, path])  # warms the page cache
            ours = best([me, "--child", "load", path])
            peer = best([PEER, kind, path])
            print(f"{label}: {os.path.getsize(path) / MIB:.1f} MiB")
            for who, f in (("vortan_wave", ours), ("numpy peer", peer)):
                print(f"  {who:<12} {f[0]:7.3f} s  cpu {f[1]:7.3f} s  faults {f[2]:8d}")
            print(f"  vortan_wave is {peer[0] / ours[0]:.2f}x faster than the peer")
        finally:
            os.remove(path)
        sys.stdout.flush()

    # Two raw transient files, 256 MiB each: the reader keeps no shared state,
    # so the loads run side by side.
    paths = [os.path.join(folder, f"vortan_wave_bench_p{i}.raw") for i in range(2)]
    for p in paths:
        write_raw(p, 8, int(256 * scale * MIB), False)
    try:
        in_process([PEER, "raw", paths[0]])
        in_process([PEER, "raw", paths[1]])
        serial = best([me, "--child", "serial", *paths])
        parallel = best([me, "--child", "parallel", *paths])
        copy_serial = best([me, "--child", "copy serial", *paths])
        copy_parallel = best([me, "--child", "copy parallel", *paths])
        print("2 raw files of %.1f MiB:" % (os.path.getsize(paths[0]) / MIB))
        print("  vortan_wave  one after the other %.3f s, in 2 threads %.3f s: %.2fx "
              "(target 1.6x)" % (serial[0], parallel[0], serial[0] / parallel[0]))
        print("  numpy copy   one after the other %.3f s, in 2 threads %.3f s: %.2fx "
              "(the machine's ceiling)" % (copy_serial[0], copy_parallel[0],
                                           copy_serial[0] / copy_parallel[0]))
    finally:
        for p in paths:
            os.remove(p)
    return 0


if __name__ == "__main__":
    sys.exit(main())
