"""Reads the export directory of a PE file directly and checks that the DLL
exports exactly GetReg and SetReg, by name, with ordinals 1 and 2."""
import struct
import sys
import unittest

DLL = None


def exports(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    machine, nsections = struct.unpack_from("<HH", data, pe + 4)
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    export_rva = struct.unpack_from("<I", data, opt + (112 if magic == 0x20B else 96))[0]
    sections = []
    for i in range(nsections):
        s = opt + opt_size + 40 * i
        vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
        sections.append((va, max(vsize, rawsize), rawptr))

    def off(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError("rva outside sections")

    d = off(export_rva)
    base, nfuncs, nnames, funcs, names, ords = struct.unpack_from("<IIIIII", data, d + 16)
    result = {}
    for i in range(nnames):
        name_off = off(struct.unpack_from("<I", data, off(names) + 4 * i)[0])
        name = data[name_off:data.index(b"\0", name_off)].decode()
        result[name] = base + struct.unpack_from("<H", data, off(ords) + 2 * i)[0]
    return machine, nfuncs, result


class Exports(unittest.TestCase):
    def test_names_and_ordinals(self):
        machine, nfuncs, names = exports(DLL)
        self.assertEqual(machine, 0x8664, "not a 64-bit x86 DLL")
        self.assertEqual(names, {"GetReg": 1, "SetReg": 2})
        self.assertEqual(nfuncs, 2)


if __name__ == "__main__":
    DLL = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
