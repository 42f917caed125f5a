#!/usr/bin/env python3
"""Reads the section table of the built vk.exe: the loader reads every section into memory, so
the debugging information must not be one of them; it lives in the file that the program's
.gnu_debuglink section names, beside the program, with the checksum recorded there."""
import pathlib
import struct
import sys
import unittest
import zlib

PROGRAM = pathlib.Path(sys.argv[1])
del sys.argv[1]


def sections(data):
    """(name, virtual size, raw offset, raw size) of each section; long names through the string table."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    count = struct.unpack_from("<H", data, pe + 6)[0]
    symbols, nsymbols = struct.unpack_from("<II", data, pe + 12)
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    strings = symbols + 18 * nsymbols
    found = []
    for i in range(count):
        raw_name, vsize, _, rsize, roffset = struct.unpack_from("<8sIIII", data, table + 40 * i)
        name = raw_name.rstrip(b"\0").decode("ascii")
        if name.startswith("/"):
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("ascii")
        found.append((name, vsize, roffset, rsize))
    return found


class ProgramImage(unittest.TestCase):
    def setUp(self):
        self.data = PROGRAM.read_bytes()
        self.sections = sections(self.data)

    def test_no_debugging_information_is_mapped_and_the_program_names_where_it_is(self):
        names = [name for name, *_ in self.sections]
        self.assertIn(".text", names)
        self.assertEqual([], [name for name in names if name.startswith(".debug")])
        link = [s for s in self.sections if s[0] == ".gnu_debuglink"]
        self.assertEqual(1, len(link), names)
        _, vsize, offset, _ = link[0]
        content = self.data[offset:offset + vsize]
        file_name = content[:content.index(b"\0")].decode("ascii")
        self.assertEqual("vk.debug", file_name)
        crc_at = (len(file_name) + 1 + 3) // 4 * 4
        crc = struct.unpack_from("<I", content, crc_at)[0]
        debug = PROGRAM.with_name(file_name).read_bytes()
        self.assertEqual(zlib.crc32(debug), crc)
        self.assertIn(".debug_info", [name for name, *_ in sections(debug)])


if __name__ == "__main__":
    unittest.main()
