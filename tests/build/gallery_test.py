#!/usr/bin/env python3
"""The screenshot gallery: pictures grouped by window and state with the test that took each,
markup in names and texts shown as text, damaged files listed without their records, wine
prefixes left out.

  gallery_test.py GALLERY_SCRIPT
"""
import html.parser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import zlib

GALLERY = sys.argv[1]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(texts):
    """A 1x1 picture with the text chunks, as the window driver writes them."""
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    for keyword, text in texts:
        data += chunk(b"tEXt", keyword.encode("latin-1") + b"\0" + text.encode("latin-1"))
    return data + chunk(b"IDAT", zlib.compress(b"\0\0\0\0")) + chunk(b"IEND", b"")


class Page(html.parser.HTMLParser):
    """The sections, rows (cell texts) and picture sources of the gallery page."""

    def __init__(self):
        super().__init__()
        self.sections, self.sources, self.tags = [], [], []
        self._cell = None
        self._heading = None

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "h2":
            self._heading = ""
        elif tag == "td":
            self._cell = ""
        elif tag == "tr" and self.sections:
            self.sections[-1][1].append([])
        elif tag == "img":
            self.sources.append(dict(attrs)["src"])

    def handle_endtag(self, tag):
        if tag == "h2":
            self.sections.append((self._heading, []))
            self._heading = None
        elif tag == "td":
            self.sections[-1][1][-1].append(self._cell)
            self._cell = None

    def handle_data(self, data):
        if self._heading is not None:
            self._heading += data
        elif self._cell is not None:
            self._cell += data


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


class GalleryTest(unittest.TestCase):
    def setUp(self):
        # Outside the build folder, whose real gallery must not show these pictures.
        self.build = tempfile.mkdtemp(prefix="vk-gallery-")
        self.addCleanup(shutil.rmtree, self.build, True)
        shots = os.path.join(self.build, "tests", "gui", "screenshots")
        write(os.path.join(shots, "task_panel_0.png"), png([("Test", "TaskPanel.Progress"), ("Title", ""), ("Class", "Host")]))
        write(os.path.join(shots, "task_panel_50.png"), png([("Test", "TaskPanel.Progress"), ("Title", ""), ("Class", "Host")]))
        write(os.path.join(self.build, "tests", "ui", "screenshots", "DemoFrame.png"),
              png([("Test", "UiFrameTest.Menu"), ("Title", "Demo Frame"), ("Class", "VkFrame")]))
        # Markup in a file name, a test name and a title is text, never part of the page.
        write(os.path.join(shots, "set <b>&'x'_one.png"),
              png([("Test", "Suite.<script>alert(1)</script>"), ("Title", '<i>Backup & "Restore"</i>')]))
        write(os.path.join(shots, "set <b>&'x'_two.png"), png([]))
        write(os.path.join(shots, "broken.png"), b"\x89PNG\r\n\x1a\n" + b"\0\0\0\x05tEXtTe")
        write(os.path.join(shots, "notes.txt"), b"not a picture")
        prefix = os.path.join(self.build, "wineprefix-s1")
        write(os.path.join(prefix, "system.reg"), b"")
        write(os.path.join(prefix, "drive_c", "screenshots", "inside_prefix.png"), png([]))

    def run_gallery(self):
        result = subprocess.run([sys.executable, GALLERY, self.build], capture_output=True, text=True)
        self.assertEqual(0, result.returncode, result.stderr)
        with open(os.path.join(self.build, "gallery", "index.html"), encoding="utf-8") as file:
            text = file.read()
        page = Page()
        page.feed(text)
        return text, page

    def test_pictures_are_grouped_by_window_and_state_with_their_tests(self):
        text, page = self.run_gallery()
        sections = {heading: [row for row in rows if row] for heading, rows in page.sections}
        self.assertEqual(["DemoFrame", "broken", "set <b>&'x'", "task_panel"], sorted(sections))
        self.assertEqual([["0", "", "TaskPanel.Progress", " (Host)"], ["50", "", "TaskPanel.Progress", " (Host)"]],
                         sections["task_panel"])
        self.assertEqual([["(as shown)", "", "UiFrameTest.Menu", "Demo Frame (VkFrame)"]], sections["DemoFrame"])
        self.assertEqual([["one", "", "Suite.<script>alert(1)</script>", '<i>Backup & "Restore"</i>'],
                          ["two", "", "(not recorded)", ""]], sections["set <b>&'x'"])
        self.assertEqual([["(as shown)", "", "(not recorded)", ""]], sections["broken"])
        self.assertNotIn("script", page.tags)
        self.assertNotIn("b", page.tags)
        self.assertNotIn("i", page.tags)
        self.assertNotIn("inside_prefix", text)

        # Every picture is linked by a path that leads to its copy in the gallery folder.
        self.assertEqual(6, len(page.sources))
        for source in page.sources:
            copy = os.path.join(self.build, "gallery", urllib.parse.unquote(source))
            with open(copy, "rb") as file, open(os.path.join(self.build, urllib.parse.unquote(source)), "rb") as original:
                self.assertEqual(original.read(), file.read(), source)

    def test_a_new_gallery_replaces_the_old_one_whole(self):
        self.run_gallery()
        os.remove(os.path.join(self.build, "tests", "ui", "screenshots", "DemoFrame.png"))
        text, page = self.run_gallery()
        self.assertNotIn("DemoFrame", text)
        self.assertFalse(os.path.exists(os.path.join(self.build, "gallery", "tests", "ui")))
        self.assertEqual(["gallery"], [name for name in os.listdir(self.build) if name.startswith("gallery")])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
