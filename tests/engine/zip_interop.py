#!/usr/bin/env python3
"""Archives of the program's zip writer checked with Debian's unzip and Python's zipfile, and
archives of those tools (ordinary, Zip64, hostile, damaged) read by the program's zip reader.

usage: zip_interop.py WINE TOOL WORKDIR
"""
import calendar
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

WINE, TOOL, WORK = sys.argv[1:4]
del sys.argv[1:4]

BASE_TIME = calendar.timegm((2024, 5, 6, 12, 0, 0))


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def tool(*commands, encoding="ascii"):
    """Runs the commands (tuples of fields) in one wine process; one answer line each. The tool
    reads and prints names in its ANSI code page."""
    script = os.path.join(WORK, "commands.txt")
    with open(script, "w", encoding=encoding) as f:
        for command in commands:
            f.write("\t".join(str(field) for field in command) + "\n")
    # The answers go to a file: a process that the tool started (wine's desktop process) may
    # hold a pipe open for as long as any program of the prefix runs.
    with tempfile.TemporaryFile() as output:
        subprocess.run([WINE, TOOL, winpath(script)], stdout=output, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, timeout=240)
        output.seek(0)
        printed = output.read().decode(encoding)
    answers = printed.splitlines()
    assert len(answers) == len(commands), printed
    return answers


def fresh(name):
    path = os.path.join(WORK, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def write_file(path, data, when=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if when is not None:
        os.utime(path, (when, when))


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, _, names in os.walk(folder) for f in names)


def extract_command(archive, entry, folder, flatten):
    return ("extract", winpath(archive), entry, winpath(folder), 1 if flatten else 0)


class OurArchivesInLinuxTools(unittest.TestCase):
    # source file, entry name given to the writer, name expected in the archive
    ENTRIES = [
        ("plain.txt", "plain.txt", "plain.txt"),
        ("random.bin", "Docs\\Sub\\random.bin", "Docs/Sub/random.bin"),
        ("empty.dat", ".\\empty.dat", "empty.dat"),
        ("deep.txt", "Docs/Sub/deep.txt", "Docs/Sub/deep.txt"),
        (".profile", "\\.profile", ".profile"),
    ]

    @classmethod
    def setUpClass(cls):
        cls.folder = fresh("ours")
        contents = {
            "plain.txt": b"plain text line\r\n" * 500,
            "random.bin": os.urandom(300000),
            "empty.dat": b"",
            "deep.txt": b"deep",
            ".profile": b"export A=1\n",
        }
        args = []
        cls.expected = {}
        for i, (source, entry, stored) in enumerate(cls.ENTRIES):
            path = os.path.join(cls.folder, "src", source)
            write_file(path, contents[source], BASE_TIME + 2 * i)
            args += [winpath(path), entry]
            cls.expected[stored] = (contents[source], BASE_TIME + 2 * i)
        cls.archive = os.path.join(cls.folder, "set.zip")
        cls.answers = tool(("write", winpath(cls.archive), *args))

    def test_written(self):
        self.assertEqual(self.answers, ["00000000"])

    def test_unzip_finds_no_errors(self):
        result = subprocess.run(["unzip", "-t", self.archive], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("No errors detected", result.stdout)

    def test_zipfile_reads_names_data_crcs_and_utc_times(self):
        with zipfile.ZipFile(self.archive) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.namelist(), [stored for _, _, stored in self.ENTRIES])
            for info in z.infolist():
                data, when = self.expected[info.filename]
                with self.subTest(entry=info.filename):
                    self.assertEqual(z.read(info), data)
                    self.assertEqual(info.CRC, zlib.crc32(data))
                    self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED)
                    self.assertEqual(info.date_time, tuple(__import__("time").gmtime(when))[:6])

    def test_small_archive_has_no_zip64_records(self):
        data = read_file(self.archive)
        self.assertNotIn(b"PK\x06\x06", data)
        self.assertNotIn(b"PK\x06\x07", data)
        with zipfile.ZipFile(self.archive) as z:
            for info in z.infolist():
                self.assertEqual(info.extract_version, 20, info.filename)
                self.assertEqual(info.extra, b"", info.filename)

    def test_refused_entry_names(self):
        source = winpath(os.path.join(self.folder, "src", "plain.txt"))
        names = ["..\\evil.txt", "C:\\evil.txt", "a\\..\\..\\evil.txt", "\\\\server\\evil.txt", "..", "a\\.."]
        archive = winpath(os.path.join(self.folder, "bad.zip"))
        answers = tool(*[("write", archive, source, name) for name in names])
        self.assertEqual(dict(zip(names, answers)), {name: "A004A000" for name in names})


class NamesOutsideAscii(unittest.TestCase):
    """Names are written as UTF-8 with general-purpose bit 11, which the Linux tools show as they
    are; archives of earlier builds (ANSI bytes without the flag) are still read."""

    NAMES = ["Gr\u00fc\u00dfe \u00e0 Z\u00fcrich.txt", "Docs/Caf\u00e9/r\u00e9sum\u00e9.txt", "plain.txt"]

    @classmethod
    def setUpClass(cls):
        cls.folder = fresh("names")
        cls.encoding = "cp" + tool(("codepage",))[0]
        cls.contents = {name: ("content of %s\n" % name).encode("utf-8") for name in cls.NAMES}
        args = []
        for i, name in enumerate(cls.NAMES):
            path = os.path.join(cls.folder, "src", "%d.txt" % i)
            write_file(path, cls.contents[name])
            args += [winpath(path), name.replace("/", "\\")]
        cls.archive = os.path.join(cls.folder, "names.zip")
        cls.answers = tool(("write", winpath(cls.archive), *args), encoding=cls.encoding)

    def test_zipfile_and_unzip_show_the_names(self):
        self.assertEqual(self.answers, ["00000000"])
        with zipfile.ZipFile(self.archive) as z:
            self.assertEqual(z.namelist(), self.NAMES)
            for info in z.infolist():
                with self.subTest(entry=info.filename):
                    self.assertEqual(bool(info.flag_bits & 0x800), not info.filename.isascii())
                    self.assertEqual(z.read(info), self.contents[info.filename])
        target = fresh("names-unzip")
        result = subprocess.run(["unzip", "-q", self.archive, "-d", target], capture_output=True,
                                env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(files_under(target), sorted(self.NAMES))

    def test_our_reader_finds_and_extracts_them(self):
        target = fresh("names-ours")
        answers = tool(*[extract_command(self.archive, name.replace("/", "\\"), target, False)
                         for name in self.NAMES], encoding=self.encoding)
        self.assertEqual(answers, ["00000000"] * len(self.NAMES))
        self.assertEqual(files_under(target), sorted(self.NAMES))
        for name in self.NAMES:
            self.assertEqual(read_file(os.path.join(target, name)), self.contents[name])

    def test_archives_of_earlier_builds_still_read(self):
        # Earlier builds stored the ANSI bytes of a name and no flag.
        name = self.NAMES[0]
        placeholder = "x" * len(name.encode(self.encoding))
        buffer = __import__("io").BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(placeholder, self.contents[name])
        raw = buffer.getvalue().replace(placeholder.encode("ascii"), name.encode(self.encoding))
        archive = os.path.join(self.folder, "earlier.zip")
        write_file(archive, raw)
        target = fresh("names-earlier")
        self.assertEqual(tool(extract_command(archive, name, target, True), encoding=self.encoding),
                         ["00000000"])
        self.assertEqual(read_file(os.path.join(target, name)), self.contents[name])


class LargeEntriesUseZip64(unittest.TestCase):
    def test_room_for_zip64_only_near_4_gib(self):
        folder = fresh("sized")
        sizes = {"small": 0xFEFFFFFF, "large": 0xFF000000, "huge": 5 << 30}
        archives = {label: os.path.join(folder, label + ".zip") for label in sizes}
        answers = tool(*[("sized", winpath(archives[label]), size) for label, size in sizes.items()])
        self.assertEqual(answers, ["00000000"] * len(sizes))
        for label, archive in archives.items():
            with self.subTest(archive=label):
                result = subprocess.run(["unzip", "-t", archive], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                with zipfile.ZipFile(archive) as z:
                    self.assertEqual(z.read("large.txt"), b"large entry\n")
                local = read_file(archive)
                version_needed = struct.unpack_from("<H", local, 4)[0]
                self.assertEqual(version_needed, 20 if label == "small" else 45)


class ForeignArchivesInOurReader(unittest.TestCase):
    DATA = {
        "top.txt": b"top level\n",
        "folder/inner/x.txt": b"inside x\n" * 1000,
        "folder/stored.bin": bytes(range(256)) * 40,
        "folder/empty.txt": b"",
    }

    @classmethod
    def setUpClass(cls):
        cls.folder = fresh("foreign")
        cls.archives = {}
        for label, options in [("deflated", {}), ("zip64", {"force_zip64": True})]:
            path = os.path.join(cls.folder, label + ".zip")
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
                z.writestr(zipfile.ZipInfo("folder/"), b"")
                for name, data in cls.DATA.items():
                    info = zipfile.ZipInfo(name, (2023, 11, 30, 8, 15, 20))
                    info.compress_type = zipfile.ZIP_STORED if name.endswith(".bin") else zipfile.ZIP_DEFLATED
                    with z.open(info, "w", **options) as entry:
                        entry.write(data)
            cls.archives[label] = path
        tree = os.path.join(cls.folder, "tree")
        for name, data in cls.DATA.items():
            write_file(os.path.join(tree, name), data)
        path = os.path.join(cls.folder, "infozip.zip")
        subprocess.run(["zip", "-6", "-q", "-r", path, "."], cwd=tree, check=True)
        cls.archives["infozip"] = path

    def test_entries_extract_with_their_folders(self):
        for label, archive in self.archives.items():
            target = fresh("out-" + label)
            answers = tool(*[extract_command(archive, name.replace("/", "\\"), target, False) for name in self.DATA])
            with self.subTest(archive=label):
                self.assertEqual(answers, ["00000000"] * len(self.DATA))
                self.assertEqual(files_under(target), sorted(self.DATA))
                for name, data in self.DATA.items():
                    self.assertEqual(read_file(os.path.join(target, name)), data, name)

    def test_bare_name_found_inside_a_folder_when_flattening(self):
        for label, archive in self.archives.items():
            with self.subTest(archive=label):
                target = fresh("flat-" + label)
                answers = tool(extract_command(archive, "x.txt", target, True),
                               extract_command(archive, "other\\x.txt", target, True))
                self.assertEqual(answers, ["00000000", "A004A101"])
                self.assertEqual(files_under(target), ["x.txt"])

    def test_reader_reports_what_zipfile_reports(self):
        archive = self.archives["deflated"]
        answer = tool(("info", winpath(archive), "folder/inner/x.txt"))[0].split("\t")
        with zipfile.ZipFile(archive) as z:
            info = z.getinfo("folder/inner/x.txt")
        # 2023-11-30 08:15:20 as DOS date and time
        dos = ((2023 - 1980) << 25) | (11 << 21) | (30 << 16) | (8 << 11) | (15 << 5) | (20 // 2)
        self.assertEqual(answer, ["5", "folder\\inner\\x.txt", "%08X" % info.CRC, str(info.file_size), "%08X" % dos])


def deflate_ending_early():
    """A deflated entry whose headers declare the whole file (size and CRC) but whose deflate
    stream ends after half of it, padded to the declared compressed size."""
    data = b"".join(b"line %05d of the file\n" % i for i in range(4000))
    buffer = __import__("io").BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("file.bin", data)
    raw = bytearray(buffer.getvalue())
    name_length, extra_length = struct.unpack_from("<HH", raw, 26)
    start = 30 + name_length + extra_length
    compressed_size = struct.unpack_from("<I", raw, 18)[0]
    packer = zlib.compressobj(6, zlib.DEFLATED, -15)
    early = packer.compress(data[: len(data) // 2]) + packer.flush()
    assert len(early) < compressed_size
    raw[start:start + compressed_size] = early + bytes(compressed_size - len(early))
    return bytes(raw)


class HostileArchivesInOurReader(unittest.TestCase):
    NAMES = ["../evil.txt", "/abs.txt", "C:/drive.txt", "a/../../climb.txt", "..\\back.txt",
             "ok/../../up.txt"]

    def test_entries_that_leave_the_target_are_refused(self):
        sandbox = fresh("hostile")
        archive = os.path.join(sandbox, "hostile.zip")
        with zipfile.ZipFile(archive, "w") as z:
            for name in self.NAMES:
                z.writestr(zipfile.ZipInfo(name), b"payload")
        target = os.path.join(sandbox, "t", "inner")
        commands = [extract_command(archive, name, target, flatten) for name in self.NAMES for flatten in (False, True)]
        commands.append(extract_command(archive, "evil.txt", target, True))
        answers = tool(*commands)
        self.assertEqual(dict(zip(commands, answers)), {command: "A004A101" for command in commands})
        self.assertEqual(files_under(sandbox), ["hostile.zip"])

    def test_damaged_archives_leave_the_old_file_in_place(self):
        sandbox = fresh("damaged")
        good = os.path.join(sandbox, "good.zip")
        data = os.urandom(5000)
        with zipfile.ZipFile(good, "w", zipfile.ZIP_STORED) as z:
            z.writestr("file.bin", data)
        raw = read_file(good)
        bad_crc = bytearray(raw)
        bad_crc[raw.index(data) + 100] ^= 0xFF
        cases = {"truncated": raw[: len(raw) // 2], "bad-crc": bytes(bad_crc),
                 "garbage": os.urandom(3000), "deflate-ends-early": deflate_ending_early()}
        commands = []
        for label, content in cases.items():
            archive = os.path.join(sandbox, label + ".zip")
            write_file(archive, content)
            target = fresh("damaged-" + label)
            write_file(os.path.join(target, "file.bin"), b"old contents")
            commands.append(extract_command(archive, "file.bin", target, False))
        self.assertEqual(tool(*commands), ["A004A101"] * len(cases))
        for label in cases:
            with self.subTest(case=label):
                target = os.path.join(WORK, "damaged-" + label)
                self.assertEqual(files_under(target), ["file.bin"])
                self.assertEqual(read_file(os.path.join(target, "file.bin")), b"old contents")


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(verbosity=2)
