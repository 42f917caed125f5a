#!/usr/bin/env python3
"""Writes the gallery: one HTML page that shows every screenshot the tests took, by window and
state, with the test that took each.

  gallery.py BUILD_FOLDER [GALLERY_FOLDER]      GALLERY_FOLDER defaults to BUILD_FOLDER/gallery

The gallery folder holds index.html and a copy of each picture under the path it has in the
build folder, so that the folder alone can be kept (CI keeps it) and looked at anywhere.

The window tests save their pictures as screenshots/NAME.png in their build folders; each
picture records the test that took it and the window's title and class (PNG text chunks "Test",
"Title", "Class"). A screenshot's name says the window and its state: the longest run of leading
words (split at "-", "_" and blanks) that it shares with another screenshot's name is the window,
the rest the state ("task_panel_0" and "task_panel_50" are two states of "task_panel").
"""
import html
import os
import re
import shutil
import struct
import sys
import urllib.parse
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
WORD = re.compile(r"[^-_ ]+")


def read_png_texts(path):
    """The text chunks of a PNG file as {keyword: text}; empty for a file that is not a PNG."""
    texts = {}
    try:
        with open(path, "rb") as file:
            data = file.read()
    except OSError:
        return texts
    if not data.startswith(PNG_SIGNATURE):
        return texts
    at = len(PNG_SIGNATURE)
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) < length or zlib.crc32(data[at + 4:at + 8 + length]) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            break
        if kind == b"tEXt" and b"\0" in body:
            keyword, text = body.split(b"\0", 1)
            texts[keyword.decode("latin-1")] = text.decode("latin-1")
        if kind == b"IEND":
            break
        at += 12 + length
    return texts


def find_screenshots(build, skipped):
    """Paths of the PNG files in every screenshots folder under build; wine prefixes and the
    folders in skipped (the gallery's own) are left out."""
    found = []
    skipped = {os.path.abspath(folder) for folder in skipped}
    for folder, subfolders, files in os.walk(build):
        if "system.reg" in files or os.path.abspath(folder) in skipped:
            subfolders[:] = []
            continue
        subfolders.sort()
        if os.path.basename(folder) == "screenshots":
            found.extend(os.path.join(folder, name) for name in sorted(files) if name.lower().endswith(".png"))
    return found


def words(name):
    return [word.lower() for word in WORD.findall(name)]


def split_window_state(name, others):
    """(window, state) of a screenshot's name, given the word lists of all other names."""
    spans = [match.span() for match in WORD.finditer(name)]
    own = words(name)
    shared = 0
    for other in others:
        # The window leaves at least one word of the name for the state.
        limit = min(len(own) - 1, len(other))
        common = 0
        while common < limit and own[common] == other[common]:
            common += 1
        shared = max(shared, common)
    if shared == 0:
        return name, ""
    return name[:spans[shared - 1][1]], name[spans[shared][0]:]


def collect(build, skipped):
    shots = []
    for path in find_screenshots(build, skipped):
        name = os.path.splitext(os.path.basename(path))[0]
        shots.append({"path": path, "name": name, "texts": read_png_texts(path)})
    names = [shot["name"] for shot in shots]
    for shot in shots:
        others = [words(other) for other in names if other != shot["name"]]
        shot["window"], shot["state"] = split_window_state(shot["name"], others)
    return shots


def page(shots, build):
    """The HTML text of the gallery; links are the pictures' paths relative to the build folder."""
    e = lambda text: html.escape(text, quote=True)
    windows = {}
    for shot in shots:
        windows.setdefault(shot["window"], []).append(shot)
    order = sorted(windows, key=lambda window: (window.lower(), window))
    out = ["<!DOCTYPE html>", '<html><head><meta charset="utf-8"><title>Vaultkeep: every window the tests saw</title>',
           "<style>body{font-family:sans-serif}img{max-width:480px;border:1px solid #999}"
           "td{vertical-align:top;padding:4px 12px 12px 0}th{text-align:left}</style></head><body>",
           "<h1>Vaultkeep: every window the tests saw</h1>",
           "<p>%d screenshots of %d windows.</p>" % (len(shots), len(windows)), "<ul>"]
    for index, window in enumerate(order):
        out.append('<li><a href="#w%d">%s</a> (%d)</li>' % (index, e(window), len(windows[window])))
    out.append("</ul>")
    for index, window in enumerate(order):
        out.append('<h2 id="w%d">%s</h2>' % (index, e(window)))
        out.append("<table><tr><th>State</th><th>Picture</th><th>Test</th><th>Window title (class)</th></tr>")
        for shot in sorted(windows[window], key=lambda shot: (shot["state"].lower(), shot["path"])):
            texts = shot["texts"]
            link = e(urllib.parse.quote(os.path.relpath(shot["path"], build).replace(os.sep, "/")))
            title = texts.get("Title", "")
            if texts.get("Class"):
                title += " (%s)" % texts["Class"]
            out.append('<tr><td>%s</td><td><a href="%s"><img src="%s" alt="%s"></a></td><td>%s</td><td>%s</td></tr>' % (
                e(shot["state"] or "(as shown)"), link, link, e(shot["name"]),
                e(texts.get("Test", "(not recorded)")), e(title)))
        out.append("</table>")
    out.append("</body></html>")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit(__doc__)
    build = argv[1]
    target = argv[2] if len(argv) == 3 else os.path.join(build, "gallery")
    # Made aside and swapped in whole, so a reader never sees half a gallery.
    partial = target + ".partial"
    shots = collect(build, [target, partial])
    shutil.rmtree(partial, ignore_errors=True)
    for shot in shots:
        copy = os.path.join(partial, os.path.relpath(shot["path"], build))
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copyfile(shot["path"], copy)
    os.makedirs(partial, exist_ok=True)
    with open(os.path.join(partial, "index.html"), "w", encoding="utf-8") as file:
        file.write(page(shots, build))
    shutil.rmtree(target, ignore_errors=True)
    os.replace(partial, target)
    print(os.path.join(target, "index.html"))


if __name__ == "__main__":
    main(sys.argv)
