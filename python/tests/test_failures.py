"""Files the readers refuse: FormatError with the reader's own message (the
same text the C libraries write), nothing on the console, nothing leaked;
and the HSPICE reader's notes as Python warnings."""
import gc
import os
import subprocess
import warnings

import numpy as np
import pytest

import vortan_wave
from conftest import mex_signals, rss_bytes, write_block


def cut(data, keep):
    return data[:keep]


def raw_without_variable_count(data):
    return data.replace(b"No. Variables:", b"No. Varieties:", 1)


def raw_with_text_values(data):
    head = data[:data.index(b"Binary:\n")]
    return head + b"Values:\n 0\t0\n"


RAW_DAMAGE = {
    "truncated values": lambda d: cut(d, len(d) - 100),
    "no variable count": raw_without_variable_count,
    "text values": raw_with_text_values,
}


def block_with_version(data, version):
    # The version sits at position 16 of the first header block's text.
    return data[:32] + version + data[36:]


BLOCK_DAMAGE = {
    "unknown version": lambda d: block_with_version(d, b"9603"),
    "truncated": lambda d: cut(d, 30),
    "bad data block type": lambda d: d.replace(b"\x80\x00\x00\x00", b"\x81\x00\x00\x00", 1),
}


CASES = [("raw", d) for d in RAW_DAMAGE] + [("block", d) for d in BLOCK_DAMAGE]


@pytest.mark.parametrize("kind, damage", CASES)
def test_failures_carry_the_library_message(request, ngspice_runs, tmp_path, kind, damage):
    if kind == "raw":
        good, spoil, library = ngspice_runs["tran"], RAW_DAMAGE[damage], "rawwave_lib"
    else:
        good = write_block(tmp_path / "good.bin", 32, "current", 100, ["TIME", "a"])
        spoil, library = BLOCK_DAMAGE[damage], "binwave_lib"
    path = tmp_path / "bad"
    with open(good, "rb") as f:
        path.write_bytes(spoil(f.read()))
    expected = request.getfixturevalue(library).load(str(path))
    assert isinstance(expected, str), "the library refuses the file too"
    with pytest.raises(vortan_wave.FormatError) as e:
        vortan_wave.load(path)
    assert str(e.value) == expected


@pytest.mark.parametrize("content, words", [
    (b"\xff\xfe binary, but no waveform file" * 3, "block1 header"),
])
def test_unknown_files_get_the_hspice_reader_message(tmp_path, content, words):
    path = tmp_path / "odd.dat"
    path.write_bytes(content)
    with pytest.raises(vortan_wave.FormatError, match=words):
        vortan_wave.load(path)


def test_missing_file(tmp_path):
    path = str(tmp_path / "none.raw")
    with pytest.raises(vortan_wave.FormatError) as e:
        vortan_wave.load(path)
    assert str(e.value) == f"Error using pullwave('{path}'):\n  -> file can't be opened"


def test_nothing_reaches_the_console(hspice_dir, ngspice_runs, tmp_path, capfd):
    bad = tmp_path / "bad.raw"
    bad.write_bytes(b"Title: x\n")
    for path in [os.path.join(hspice_dir, n) for n in os.listdir(hspice_dir)] + [str(bad)]:
        try:
            vortan_wave.load(path)
        except vortan_wave.FormatError:
            pass
    out, err = capfd.readouterr()
    assert (out, err) == ("", "")


@pytest.mark.parametrize("name", ["test_9601.tr0", "test_9601.ac0", "test_9601.sw0"])
def test_clean_hspice_files_warn_nothing(hspice_dir, name):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        vortan_wave.load(os.path.join(hspice_dir, name))
    assert [str(w.message) for w in caught] == []


def test_failed_loads_leak_nothing(ngspice_runs, hspice_dir, tmp_path):
    with open(ngspice_runs["tran"], "rb") as f:
        data = f.read()
    raw = tmp_path / "cut.raw"
    raw.write_bytes(data[:len(data) - 50])
    block = tmp_path / "cut.bin"
    with open(write_block(tmp_path / "b.bin", 64, "current", 20000, ["T", "a", "b"]), "rb") as f:
        block.write_bytes(block_with_version(f.read(), b"9699"))
    paths = [str(raw), str(block), os.path.join(hspice_dir, "test_2001.tr0")]

    def fail_all(times):
        for _ in range(times):
            for p in paths:
                with pytest.raises(vortan_wave.FormatError):
                    vortan_wave.load(p)
        gc.collect()

    fail_all(20)
    before = rss_bytes()
    fail_all(500)
    assert rss_bytes() - before < 4 << 20


def test_notes_of_a_load_that_worked_are_warnings_as_the_extension_prints_them(
        swept_hspice, octave, tmp_path, capfd):
    # A swept file cut short at a block boundary still loads; the reader
    # notes the missing block. Cut it from the end until that happens.
    with open(swept_hspice, "rb") as f:
        data = f.read()
    cut_file = tmp_path / "cut.tr0"
    for keep in range(len(data) - 4, len(data) // 2, -4):
        cut_file.write_bytes(data[:keep])
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            try:
                w = vortan_wave.load(str(cut_file))
            except vortan_wave.FormatError:
                continue
        if caught:
            break
    else:
        pytest.fail("no cut of the swept file loaded with a note")
    assert capfd.readouterr() == ("", "")
    notes = [str(c.message) for c in caught]
    assert all(n.startswith(str(cut_file) + ": ") for n in notes), notes

    # The host extension prints the same notes on its console and returns
    # the same values.
    printed = subprocess.run(
        ["octave-cli", "--no-gui", "--norc", "--quiet", "--eval",
         f"addpath('{os.environ['VORTAN_MEX_DIR']}'); x = pullwave('{cut_file}');"],
        capture_output=True, text=True, check=True).stdout
    error_lines = [line.strip() for line in printed.splitlines() if line.startswith("error")]
    assert [n[len(str(cut_file)) + 2:] for n in notes] == error_lines
    mex = list(mex_signals(octave, "pullwave", str(cut_file)).values())
    for name, m in zip(w.names, mex):
        np.testing.assert_array_equal(w[name], m)
