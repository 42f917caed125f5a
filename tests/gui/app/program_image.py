#!/usr/bin/env python3
"""Reads the section and import tables of the built vk.exe. The loader reads every section into
memory, so the debugging information must not be one of them; it lives in the file that the
program's .gnu_debuglink section names, beside the program, with the checksum recorded there. The
loader also loads every imported library before the program starts: those that only some commands
need are delayed to their first call."""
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


def rva_to_offset(data, rva):
    """The file offset of a loaded address, through the section that holds it."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    table = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
    for i in range(count):
        vsize, address, rsize, offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        if address <= rva < address + max(vsize, rsize):
            return offset + rva - address
    raise ValueError("address %#x lies in no section" % rva)


def imported_libraries(data):
    """The names (lower case) of the libraries that the loader loads before the program starts."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    assert struct.unpack_from("<H", data, optional)[0] == 0x20B, "not a 64-bit image"
    rva = struct.unpack_from("<I", data, optional + 112 + 8)[0]
    at = rva_to_offset(data, rva)
    names = []
    while True:
        name_rva = struct.unpack_from("<I", data, at + 12)[0]
        if name_rva == 0:
            return names
        start = rva_to_offset(data, name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii").lower())
        at += 20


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

    def test_libraries_needed_only_by_some_commands_are_loaded_at_their_first_call(self):
        imported = imported_libraries(self.data)
        self.assertIn("user32.dll", imported)
        # oleaut32 is loaded at start: its first call through a delay-load thunk loses the
        # floating-point arguments (dates).
        for library in ("crypt32.dll", "comdlg32.dll", "mpr.dll"):
            with self.subTest(library=library):
                self.assertNotIn(library, imported)
                # Still named in the program, for the first call to load it.
                self.assertIn(library.encode("ascii"), self.data.lower())


if __name__ == "__main__":
    unittest.main()
