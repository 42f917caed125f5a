#!/usr/bin/env python3
"""Whole backups into every kind of destination (a local folder, vsftpd with plain FTP and with
explicit FTPS, OpenSSH's SFTP server) with the option combinations of a backup set; the stored
tree is checked on the servers' own disks, archives with Debian's unzip and Python's zipfile,
".enc" files through the program's own decryption.

usage: backup_destinations.py WINE TOOL WORKDIR VSFTPD_DIR FTP_USER FTP_PASSWORD SSHD_DIR SFTP_USER SFTP_PASSWORD
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

(WINE, TOOL, WORK, VSFTPD_DIR, FTP_USER, FTP_PASSWORD, SSHD_DIR, SFTP_USER,
 SFTP_PASSWORD) = sys.argv[1:10]
del sys.argv[1:10]

ZIP_FILES, ZIP_FOLDERS, ENCRYPT, ONE_ARCHIVE, FULL, TIME_STAMPED = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20
PASSWORD = "Secret-1"
VERSION = re.compile(r"^\d{4}-\d{2}-\d{2}$")

SOURCE = {
    "Docs/a.txt": b"alpha\r\nline two\n",
    "Docs/sub/b.txt": b"bravo" * 1000,
    "Docs/sub/deeper/c.bin": bytes(range(256)) * 40,
    "top.txt": b"top file",
}


def run_to_end(args, timeout):
    """What the program printed, taken once it has ended. Its output goes to a file: a process
    that it started (wine's desktop process) may hold a pipe open for as long as any program of
    the prefix runs, and a reader of the pipe would wait for that."""
    with tempfile.TemporaryFile() as output:
        subprocess.run(args, stdout=output, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=timeout)
        output.seek(0)
        return output.read()


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def port_base(folder):
    return int(read_file(os.path.join(folder, "port-base")).strip())


class Destination:
    """Where one test's backups go: the tool's arguments and the folder on this machine's disk."""

    def __init__(self, name, args, disk):
        self.name, self.args, self.disk = name, args, disk


def local_destination(name):
    disk = os.path.join(WORK, name, "store")
    os.makedirs(disk)
    return Destination(name, ["folder=" + winpath(disk) + "\\"], disk)


def ftp_destination(name, explicit_tls):
    home = os.path.join(VSFTPD_DIR, "home")
    disk = os.path.join(home, "bk-%d-%s" % (os.getpid(), name))
    return Destination(name, [
        "protocol=%d" % (3 if explicit_tls else 0), "port=%d" % (port_base(VSFTPD_DIR) + (2 if explicit_tls else 1)),
        "user=" + FTP_USER, "password=" + FTP_PASSWORD, "folder=/" + os.path.basename(disk) + "/"], disk)


def sftp_destination(name):
    data = read_file(os.path.join(SSHD_DIR, "data-path")).decode().strip()
    disk = os.path.join(data, "bk-%d-%s" % (os.getpid(), name))
    return Destination(name, [
        "protocol=4", "port=%d" % (port_base(SSHD_DIR) + 40), "user=" + SFTP_USER, "password=" + SFTP_PASSWORD,
        "folder=" + disk + "/", "knownhosts=" + winpath(os.path.join(WORK, "known_hosts"))], disk)


def tree(folder):
    """Every file below the folder, relative, with "/" between components."""
    found = set()
    for parent, _, files in os.walk(folder):
        for name in files:
            found.add(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/"))
    return found


def expected_names(options, top):
    """The stored files of the source tree for the options; top is the set folder's own name."""
    enc = ".enc" if options & ENCRYPT else ""
    if options & ONE_ARCHIVE:
        return {top + ".zip" + enc}
    if options & ZIP_FOLDERS:
        return {"Docs/Docs.zip" + enc, "Docs/sub/sub.zip" + enc, "Docs/sub/deeper/deeper.zip" + enc,
                top + ".zip" + enc}
    suffix = (".zip" if options & ZIP_FILES else "") + enc
    return {name + suffix for name in SOURCE}


def archive_contents(options, top):
    """What each archive must hold: stored name -> {entry name: source file}."""
    enc = ".enc" if options & ENCRYPT else ""
    if options & ONE_ARCHIVE:
        return {top + ".zip" + enc: {name: name for name in SOURCE}}
    if options & ZIP_FOLDERS:
        archives = {}
        for name in SOURCE:
            folder = os.path.dirname(name)
            stored = (folder + "/" + os.path.basename(folder) if folder else top) + ".zip" + enc
            archives.setdefault(stored, {})[os.path.basename(name)] = name
        return archives
    if options & ZIP_FILES:
        return {name + ".zip" + enc: {os.path.basename(name): name} for name in SOURCE}
    return {}


class BackupCase:
    """One backup set: its source tree, its record file and the tool that backs it up."""

    def __init__(self, test, destination, options, template=None, keep=None):
        self.test, self.dest, self.options = test, destination, options
        self.source = os.path.join(WORK, destination.name, "source")
        shutil.rmtree(self.source, ignore_errors=True)
        for name, data in SOURCE.items():
            write_file(os.path.join(self.source, name), data)
        self.state = os.path.join(WORK, destination.name, "state.vkd")
        self.extra = []
        if template:
            self.extra.append("template=" + template)
        if keep:
            self.extra.append("keep=%d" % keep)

    def run(self, options=None):
        options = self.options if options is None else options
        args = [WINE, TOOL, "backup", "state=" + winpath(self.state), "options=%d" % options,
                "source=" + winpath(os.path.join(self.source, "Docs")),
                "source=" + winpath(os.path.join(self.source, "top.txt"))] + self.dest.args + self.extra
        output = run_to_end(args, 300).decode(errors="replace")
        self.test.assertIn("result 0x00000000", output, output)
        return output

    def set_folder(self):
        """The set's remote folder on disk: the destination, or its one version folder."""
        if not self.options & TIME_STAMPED:
            return self.dest.disk
        versions = [n for n in os.listdir(self.dest.disk) if VERSION.match(n) and not n.startswith("2020-")]
        self.test.assertEqual(1, len(versions), os.listdir(self.dest.disk))
        return os.path.join(self.dest.disk, versions[0])

    def plain(self, path, scratch):
        """The stored file's bytes, decrypted when it is an ".enc" file."""
        if not path.endswith(".enc"):
            return read_file(path)
        out = os.path.join(WORK, self.dest.name, scratch)
        result = subprocess.run([WINE, TOOL, "decrypt", winpath(path), winpath(out), PASSWORD],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.test.assertEqual(0, result.returncode, path)
        return read_file(out)

    def check_stored(self):
        folder = self.set_folder()
        top = os.path.basename(self.dest.disk)
        expected = expected_names(self.options, top) | {"backup.vkd"}
        self.test.assertEqual(expected, tree(folder))
        archives = archive_contents(self.options, top)
        for stored, entries in archives.items():
            data = self.plain(os.path.join(folder, stored), "archive.zip")
            zip_path = os.path.join(WORK, self.dest.name, "check.zip")
            with open(zip_path, "wb") as f:
                f.write(data)
            tested = subprocess.run(["unzip", "-tq", zip_path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.test.assertEqual(0, tested.returncode, tested.stdout)
            with zipfile.ZipFile(zip_path) as archive:
                self.test.assertEqual(set(entries), set(archive.namelist()), stored)
                for entry, source in entries.items():
                    self.test.assertEqual(SOURCE[source], archive.read(entry), entry)
        if not archives:
            for name in SOURCE:
                stored = name + (".enc" if self.options & ENCRYPT else "")
                self.test.assertEqual(SOURCE[name], self.plain(os.path.join(folder, stored), "file"), name)


class DestinationTest(unittest.TestCase):
    def backup_and_check(self, destination, options, **kwargs):
        case = BackupCase(self, destination, options, **kwargs)
        out = case.run()
        self.assertIn("Backup finished successfully.", out)
        case.check_stored()
        return case

    def incremental(self, case):
        """A run without changes uploads nothing; one changed file is uploaded alone."""
        out = case.run()
        self.assertIn("No changes noticed.", out)
        folder = case.set_folder()
        plain_options = not case.options & (ZIP_FILES | ZIP_FOLDERS | ONE_ARCHIVE | ENCRYPT)
        # A stored copy that is gone is not noticed without a verification: it stays gone.
        gone = os.path.join(folder, "Docs/sub/b.txt")
        if plain_options:
            os.remove(gone)
        changed = b"alpha, a longer second version"
        write_file(os.path.join(case.source, "Docs/a.txt"), changed)
        out = case.run()
        self.assertIn("Backup finished successfully.", out)
        if plain_options:
            self.assertEqual(changed, read_file(os.path.join(folder, "Docs/a.txt")))
            self.assertFalse(os.path.exists(gone))
        write_file(os.path.join(case.source, "Docs/a.txt"), SOURCE["Docs/a.txt"])

    def test_local_folder_every_option(self):
        for options in (0, ZIP_FILES, ZIP_FOLDERS, ONE_ARCHIVE, ENCRYPT, ZIP_FOLDERS | ENCRYPT, ZIP_FOLDERS | FULL):
            with self.subTest(options=options):
                name = "local-%02x" % options
                shutil.rmtree(os.path.join(WORK, name), ignore_errors=True)
                case = self.backup_and_check(local_destination(name), options)
                if options in (0, ZIP_FOLDERS):
                    self.incremental(case)

    def test_servers(self):
        destinations = (("ftp", lambda n: ftp_destination(n, False)), ("ftps", lambda n: ftp_destination(n, True)),
                        ("sftp", sftp_destination))
        for kind, make in destinations:
            for options in (0, ZIP_FILES | ENCRYPT, ONE_ARCHIVE | ENCRYPT):
                with self.subTest(destination=kind, options=options):
                    name = "%s-%02x" % (kind, options)
                    shutil.rmtree(os.path.join(WORK, name), ignore_errors=True)
                    destination = make(name)
                    case = self.backup_and_check(destination, options)
                    if options == 0:
                        self.incremental(case)

    def test_version_folders_on_servers(self):
        """A new version folder at every kind of destination; only the newest versions stay."""
        destinations = (("local", local_destination), ("ftp", lambda n: ftp_destination(n, False)),
                        ("sftp", sftp_destination))
        for kind, make in destinations:
            with self.subTest(destination=kind):
                name = "%s-versions" % kind
                shutil.rmtree(os.path.join(WORK, name), ignore_errors=True)
                destination = make(name)
                # Earlier versions, writable for the server's account.
                for old in ("2020-01-01", "2020-01-02"):
                    write_file(os.path.join(destination.disk, old, "Docs", "a.txt"), b"old")
                for parent, folders, files in os.walk(destination.disk):
                    for entry in folders + files:
                        os.chmod(os.path.join(parent, entry), 0o777)
                os.chmod(destination.disk, 0o777)
                case = BackupCase(self, destination, TIME_STAMPED | ZIP_FILES, template="{Year}-{Month}-{Day}",
                                  keep=2)
                out = case.run()
                self.assertIn("TimeStamp changed. Starting full backup.", out)
                # Folders merely named like versions are somebody else's: they stay.
                self.assertEqual(["2020-01-01", "2020-01-02"], sorted(n for n in os.listdir(destination.disk)
                                                                      if n.startswith("2020")))
                # A version of the set's own holds its settings copy, as the one of today does.
                today = time.strftime("%Y-%m-%d")
                for old in ("2020-01-01", "2020-01-02"):
                    copy = os.path.join(destination.disk, old, "backup.vkd")
                    shutil.copyfile(os.path.join(destination.disk, today, "backup.vkd"), copy)
                    os.chmod(copy, 0o666)
                # A run without changes does nothing at all: the clean-up comes with a change.
                write_file(os.path.join(case.source, "top.txt"), b"top, changed")
                case.run()
                self.assertEqual(["2020-01-02"], sorted(n for n in os.listdir(destination.disk)
                                                        if n.startswith("2020")))
                write_file(os.path.join(case.source, "top.txt"), SOURCE["top.txt"])
                case.run()
                case.check_stored()
                self.incremental(case)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main()
