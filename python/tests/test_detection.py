"""Which reader reads a file: as the readers themselves tell the formats
apart. A block-framed file with the suite's title, or any 9602 file, is the
block format; every other block-framed file is HSPICE, whatever its type
words; "Title: " opens an ngspice raw file. Values are held against what
the writer put in (floats, exact) and against the host extension."""
import itertools

import numpy as np
import pytest

import vortan_wave
from conftest import block_ramp, hspice_bytes, mex_signals, write_block

NAMES = ["TIME", "v(out)", "i(vdd)"]


def transient(swept):
    """(sweeps as written, expected rows x sweeps per signal, sweep values)."""
    sweeps, expected = [], {n: [] for n in NAMES}
    temps = [25.0, 75.5, -40.0] if swept else [None]
    for s, temp in enumerate(temps):
        rows = np.array([[s * 1000 + j * 4 + k * 0.25 for k in range(3)] for j in range(13)])
        sweeps.append(([temp] if swept else []) + list(rows.ravel()))
        for k, n in enumerate(NAMES):
            expected[n].append(rows[:, k])
    return sweeps, {n: np.array(v).T for n, v in expected.items()}, temps


def ac_sweep():
    """Frequency, one complex voltage (two main variables), one real current."""
    rows = []
    for j in range(11):
        rows.append([10.0 * (j + 1), 0.5 * j, -0.25 * j, 1.0 / (j + 1)])
    return np.array(rows, dtype=np.float32).astype(np.float64)


CASES = list(itertools.product([(112, 128), (49, 49), (0, 7)], [False, True], [False, True]))


@pytest.mark.parametrize("type_words, big, swept", CASES)
def test_hspice_transients_whatever_their_type_words(tmp_path, type_words, big, swept):
    sweeps, expected, temps = transient(swept)
    path = tmp_path / "run.tr0"
    path.write_bytes(hspice_bytes(NAMES, ["1", "1", "8"], sweeps, big=big, type_words=type_words,
                                  sweep_names=["temp"] if swept else [], values_per_block=8))
    w = vortan_wave.load(path)
    assert w.format == "hspice" and w.analysis == "transient" and w.names == NAMES
    for n in NAMES:
        got = w[n] if swept else w[n][:, None]
        np.testing.assert_array_equal(got, expected[n])
    if swept:
        np.testing.assert_array_equal(w.sweep_values["sw_temp"], temps)


@pytest.mark.parametrize("type_words, big", itertools.product([(112, 128), (49, 49)],
                                                              [False, True]))
def test_hspice_ac_is_complex_whatever_its_type_words(tmp_path, type_words, big):
    rows = ac_sweep()
    path = tmp_path / "run.ac0"
    path.write_bytes(hspice_bytes(["HERTZ", "v(out)", "i(vdd)"], ["2", "1", "8"], [rows.ravel()],
                                  num_main_vars=2, big=big, type_words=type_words,
                                  values_per_block=2048))
    w = vortan_wave.load(path)
    assert w.format == "hspice" and w.analysis == "ac"
    np.testing.assert_array_equal(w["HERTZ"], rows[:, 0])
    np.testing.assert_array_equal(w["v(out)"], rows[:, 1] + 1j * rows[:, 2])
    np.testing.assert_array_equal(w["i(vdd)"], rows[:, 3])


@pytest.mark.parametrize("big", [False, True])
def test_hspice_with_block_type_words_equals_host_extension(tmp_path, octave, big):
    sweeps, _, _ = transient(True)
    path = tmp_path / "run.tr0"
    path.write_bytes(hspice_bytes(NAMES, ["1", "1", "8"], sweeps, big=big, sweep_names=["temp"],
                                  values_per_block=8))
    w = vortan_wave.load(path)
    mex = list(mex_signals(octave, "pullwave", str(path)).values())
    for n, m in zip(w.names, mex):
        np.testing.assert_array_equal(w[n], m)


def suite_file(tmp_path, bits=32, order="current"):
    path = write_block(tmp_path / "suite.bin", bits, order, 50, ["TIME", "a", "b"])
    with open(path, "rb") as f:
        return bytearray(f.read())


def word(order, value):
    return value.to_bytes(4, "little" if order == "current" else "big", signed=True)


def first_type_wrong(data, order):
    data[4:8] = word(order, 113)
    return data


def data_type_wrong(data, order):
    header_len = int.from_bytes(data[12:16], "little" if order == "current" else "big")
    at = 16 + header_len + 4 + 4
    data[at:at + 4] = word(order, 129)
    return data


def trailer_wrong(data, order):
    header_len = int.from_bytes(data[12:16], "little" if order == "current" else "big")
    data[16 + header_len:20 + header_len] = word(order, header_len + 1)
    return data


def version_9603(data, order):
    data[32:36] = b"9603"
    return data


REFUSED = {"first block type": first_type_wrong, "data block type": data_type_wrong,
           "trailer": trailer_wrong, "version": version_9603}


@pytest.mark.parametrize("damage, order, bits",
                         itertools.product(REFUSED, ["current", "old"], [32, 64]))
def test_damaged_suite_files_get_the_block_reader_message(tmp_path, binwave_lib, damage, order,
                                                          bits):
    path = tmp_path / "bad.bin"
    path.write_bytes(bytes(REFUSED[damage](suite_file(tmp_path, bits, order), order)))
    expected = binwave_lib.load(str(path))
    assert isinstance(expected, str), "the library refuses the file too"
    with pytest.raises(vortan_wave.FormatError) as e:
        vortan_wave.load(path)
    assert str(e.value) == expected


def test_a_9602_file_is_the_block_format_whatever_its_title(tmp_path, binwave_lib):
    data = suite_file(tmp_path, 64)
    data[36:75] = b"    Not the suite's title, same length."[:39].ljust(39)
    path = tmp_path / "other.bin"
    path.write_bytes(bytes(data))
    w = vortan_wave.load(path)
    assert w.format == "block"
    np.testing.assert_array_equal(w["b"], block_ramp(50, 3)[:, 2])


def test_the_suite_9601_file_in_both_layouts_is_the_block_format(tmp_path):
    for order in ("current", "old"):
        path = write_block(tmp_path / f"{order}.bin", 32, order, 5000, ["TIME", "x"])
        w = vortan_wave.load(path)
        assert w.format == "block"
        np.testing.assert_array_equal(w["x"], block_ramp(5000, 2)[:, 1])


def test_repeated_names_resolve_to_the_first(tmp_path, binwave_lib):
    names = ["TIME", "a", "b", "a"]
    path = write_block(tmp_path / "twice.bin", 64, "current", 40, names)
    w = vortan_wave.load(path)
    assert w.names == names and len(w) == 4
    ramp = block_ramp(40, 4)
    np.testing.assert_array_equal(w["a"], ramp[:, 1])
    # The C library's evalsig answers the name with the first signal too.
    _, values, _ = binwave_lib.load(path)
    np.testing.assert_array_equal(w["a"], values["a"])
    pytest.importorskip("pandas")
    assert list(w.to_pandas().columns) == ["a", "b", "a"]
    np.testing.assert_array_equal(w.to_pandas().iloc[:, 2], ramp[:, 3])


@pytest.mark.parametrize("content, message", [
    (b"", "file appears to be empty!"),
    (b"not a waveform file at all, just some text\n", "file is not in Ngspice raw format"),
    (b"Plotname: Transient Analysis\nNo. Variables: 2\n", "file is not in Ngspice raw format"),
    (b"\x01\x02\x03\x04\x05\x06\x07\x08" * 4, "unexpected values in block1 header"),
])
def test_files_of_no_format_get_the_message_that_fits(tmp_path, content, message):
    path = tmp_path / "odd.dat"
    path.write_bytes(content)
    with pytest.raises(vortan_wave.FormatError, match=message):
        vortan_wave.load(path)
