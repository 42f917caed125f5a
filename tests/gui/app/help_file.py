#!/usr/bin/env python3
"""Reads the built vk.chm back with chmls: its table of contents names pages that are in the
file, every page is in the contents under its own title, every link leads to a page of the file,
and the file opens on its first page."""
import html.parser
import pathlib
import shutil
import subprocess
import sys
import unittest

CHMLS, CHM, WORK = sys.argv[1:4]
del sys.argv[1:4]


def chmls(*args):
    return subprocess.run([CHMLS, *args], check=True, capture_output=True, text=True).stdout


class SitemapAndLinks(html.parser.HTMLParser):
    """Collects the contents' (name, page) pairs, the page title and the links of one file."""

    def __init__(self):
        super().__init__()
        self.entries, self.links, self.title = [], [], ""
        self._params, self._in_title = {}, False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "object":
            self._params = {}
        elif tag == "param":
            self._params[attrs.get("name", "").lower()] = attrs.get("value", "")
        elif tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        elif tag == "link" and "href" in attrs:
            self.links.append(attrs["href"])
        elif tag == "title":
            self._in_title = True

    def handle_endtag(self, tag):
        if tag == "object" and "local" in self._params:
            self.entries.append((self._params.get("name", ""), self._params["local"]))
        elif tag == "title":
            self._in_title = False

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def parse(text):
    parser = SitemapAndLinks()
    parser.feed(text)
    return parser


class HelpFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(WORK)
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.work.mkdir(parents=True)
        names = chmls("-n", "list", CHM).split()
        cls.files = {n.lstrip("/") for n in names if n.startswith("/") and not n.startswith("/#")
                     and not n.startswith("/$") and not n.endswith("/")}
        chmls("extractall", CHM, str(cls.work / "all"))
        cls.toc = parse((cls.work / "all" / "toc.hhc").read_text(encoding="cp1252")).entries

    def page(self, name):
        return parse((self.work / "all" / name).read_text(encoding="cp1252"))

    def test_the_contents_name_pages_of_the_file_in_order_starting_with_the_first_page(self):
        self.assertGreaterEqual(len(self.toc), 8)
        self.assertEqual(self.toc[0][1], "index.html")
        for _, local in self.toc:
            self.assertIn(local, self.files)

    def test_every_page_is_in_the_contents_under_its_own_title(self):
        pages = {f for f in self.files if f.endswith(".html")}
        self.assertEqual(pages, {local for _, local in self.toc})
        for name, local in self.toc:
            self.assertEqual(self.page(local).title.strip(), name, local)

    def test_every_link_of_every_page_leads_to_a_file_in_the_help(self):
        for _, local in self.toc:
            for link in self.page(local).links:
                self.assertIn(link.split("#")[0], self.files, f"{local} links to {link}")

    def test_the_file_opens_on_its_first_page_with_its_title(self):
        system = chmls("printsystem", CHM)
        self.assertIn("index.html", system)
        self.assertIn("Vaultkeep Help", system)


if __name__ == "__main__":
    unittest.main(verbosity=2)
