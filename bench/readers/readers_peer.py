"""The numpy peer of readers_bench: every signal of a waveform file as an
array of its own, done the plain way with fromfile/frombuffer.

Usage: readers_peer.py block|raw FILE
Prints "wall cpu faults" of the work itself, without the interpreter's start.
"""
import resource
import sys
import time

import numpy as np


def block_format(path):
    data = np.fromfile(path, dtype=np.uint8)
    words = data[:16].view("<i4")
    header = bytearray()
    at = 0
    # Header blocks: 16 bytes of words, the text, a 4-byte trailer.
    while words[1] == 112:
        length = int(words[3])
        header += data[at + 16:at + 16 + length].tobytes()
        at += 20 + length
        words = data[at:at + 16].view("<i4")
    signals = int(header[0:4])
    item = int(words[0])
    dtype = "<f8" if item == 8 else "<f4"
    # Data blocks of 2048 values, the last one perhaps shorter.
    stride = 20 + 2048 * item
    full = (len(data) - at) // stride
    blocks = data[at:at + full * stride].reshape(full, stride)[:, 16:16 + 2048 * item]
    values = np.concatenate(
        [blocks.reshape(-1).view(dtype),
         data[at + full * stride + 16:len(data) - 4].view(dtype)])
    rows = values[:len(values) // signals * signals].reshape(-1, signals)
    return [np.ascontiguousarray(rows[:, j], dtype=np.float64) for j in range(signals)]


def raw(path):
    with open(path, "rb") as f:
        head = f.read(1 << 20)
    start = head.index(b"Binary:\n") + len(b"Binary:\n")
    text = head[:start].decode()
    count = int(text.split("No. Variables:")[1].split()[0])
    points = int(text.split("No. Points:")[1].split()[0])
    complex_plot = "Flags: complex" in text
    per_point = 2 * count if complex_plot else count
    rows = np.fromfile(path, dtype="<f8", offset=start,
                       count=points * per_point).reshape(points, per_point)
    if not complex_plot:
        return [np.ascontiguousarray(rows[:, j]) for j in range(count)]
    arrays = [np.ascontiguousarray(rows[:, 0])]
    for j in range(1, count):
        arrays.append(np.ascontiguousarray(rows[:, 2 * j]))
        arrays.append(np.ascontiguousarray(rows[:, 2 * j + 1]))
    return arrays


def main():
    kind, path = sys.argv[1], sys.argv[2]
    usage0 = resource.getrusage(resource.RUSAGE_SELF)
    t0 = time.perf_counter()
    arrays = (block_format if kind == "block" else raw)(path)
    wall = time.perf_counter() - t0
    usage1 = resource.getrusage(resource.RUSAGE_SELF)
    cpu = (usage1.ru_utime + usage1.ru_stime) - (usage0.ru_utime + usage0.ru_stime)
    faults = (usage1.ru_minflt + usage1.ru_majflt) - (usage0.ru_minflt + usage0.ru_majflt)
    assert len(arrays) > 0
    print(f"{wall:.6f} {cpu:.6f} {faults}")


if __name__ == "__main__":
    main()
