#!/usr/bin/env python3
"""Draws the product's icons and bitmaps at build time, so that the sources hold no binary images.

    draw_images.py OUTPUT_FOLDER NAME...

Each NAME is one of the drawings below; the file is written as OUTPUT_FOLDER/NAME. Only the
Python standard library is used: a small canvas of 32-bit pixels, written as .ico (32-bit with
alpha and an AND mask), .cur (the same with a hot spot) or as .bmp (8-bit with a palette of the
picture's own colours, 24-bit, or 32-bit with alpha).
"""
import struct
import sys


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def fill(self, left, top, right, bottom, colour):
        for y in range(max(top, 0), min(bottom, self.height)):
            row = self.pixels[y]
            for x in range(max(left, 0), min(right, self.width)):
                row[x] = colour

    def frame(self, left, top, right, bottom, colour):
        self.fill(left, top, right, top + 1, colour)
        self.fill(left, bottom - 1, right, bottom, colour)
        self.fill(left, top, left + 1, bottom, colour)
        self.fill(right - 1, top, right, bottom, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.pixels[y][x] = colour

    def ring(self, cx, cy, outer, inner, colour):
        for y in range(self.height):
            for x in range(self.width):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if inner * inner <= d <= outer * outer:
                    self.pixels[y][x] = colour

    def paste(self, other, left, top):
        for y in range(other.height):
            for x in range(other.width):
                if other.pixels[y][x][3]:
                    self.pixels[top + y][left + x] = other.pixels[y][x]

    def bgra_rows_bottom_up(self):
        return b"".join(bytes(c for (r, g, b, a) in row for c in (b, g, r, a)) for row in reversed(self.pixels))


# ---- Drawings -------------------------------------------------------------------------------------

STEEL = (72, 96, 132, 255)
STEEL_LIGHT = (150, 172, 204, 255)
STEEL_DARK = (36, 48, 70, 255)
GOLD = (232, 178, 40, 255)
GREEN = (40, 160, 72, 255)
GREEN_DARK = (20, 100, 40, 255)
RED = (200, 48, 40, 255)
BLUE = (40, 96, 200, 255)
WHITE = (255, 255, 255, 255)


def vault(size):
    """The product's vault door: a steel square with a dial and a gold handle."""
    c = Canvas(size, size)
    m = max(size // 16, 1)
    c.fill(m, m, size - m, size - m, STEEL)
    c.frame(m, m, size - m, size - m, STEEL_DARK)
    c.fill(m + 1, m + 1, size - m - 1, m + 2, STEEL_LIGHT)
    c.ring(size / 2, size / 2, size * 0.32, size * 0.22, STEEL_LIGHT)
    c.disc(size / 2, size / 2, size * 0.12, GOLD)
    c.fill(size // 2 - m, int(size * 0.18), size // 2 + m, int(size * 0.30), GOLD)
    return c


def glyph_backup(size):
    c = Canvas(size, size)
    c.fill(size // 3, size // 2, 2 * size // 3, size - 1, GREEN)
    for i in range(size // 2):
        c.fill(size // 2 - i, size // 2 - i, size // 2 + i, size // 2 - i + 1, GREEN)
    return c


def glyph_refresh(size):
    c = Canvas(size, size)
    c.ring(size / 2, size / 2, size * 0.45, size * 0.28, BLUE)
    c.fill(size // 2, 0, size, size // 2, (0, 0, 0, 0))
    c.fill(size // 2, size // 8, size - 1, size // 2, BLUE)
    return c


def glyph_stop(size):
    c = Canvas(size, size)
    c.fill(size // 6, size // 6, size - size // 6, size - size // 6, RED)
    return c


def glyph_properties(size):
    c = Canvas(size, size)
    c.fill(size // 6, size // 8, size - size // 6, size - size // 8, WHITE)
    c.frame(size // 6, size // 8, size - size // 6, size - size // 8, STEEL_DARK)
    for y in range(size // 3, size - size // 4, max(size // 6, 2)):
        c.fill(size // 3, y, size - size // 3, y + 1, STEEL)
    return c


def strip(glyphs, size, background):
    c = Canvas(size * len(glyphs), size, background)
    for i, glyph in enumerate(glyphs):
        c.paste(glyph(size), i * size, 0)
    return c


def grey(canvas):
    for row in canvas.pixels:
        for x, (r, g, b, a) in enumerate(row):
            if a:
                v = (r + g + b) // 3 // 2 + 96
                row[x] = (v, v, v, a)
    return canvas


def half_white_corners(canvas, size):
    for x in range(0, canvas.width, size):
        canvas.pixels[0][x] = (255, 255, 255, 128)
    return canvas


def vault_classic(size):
    """The vault door in the flat look of older Windows: no highlight, a plain square dial."""
    c = Canvas(size, size)
    m = max(size // 16, 1)
    c.fill(m, m, size - m, size - m, STEEL)
    c.frame(m, m, size - m, size - m, STEEL_DARK)
    d = max(size // 5, 2)
    c.frame(size // 2 - d, size // 2 - d, size // 2 + d, size // 2 + d, STEEL_LIGHT)
    c.fill(size // 2 - m, size // 2 - m, size // 2 + m, size // 2 + m, GOLD)
    return c


def badge_busy(c):
    """A green arrow in the lower right corner: a backup is running."""
    size = c.width
    r = size * 0.26
    cx, cy = size - r - 0.5, size - r - 0.5
    c.disc(cx, cy, r + 1, WHITE)
    c.disc(cx, cy, r, GREEN)
    h = max(int(r * 0.6), 1)
    for i in range(h + 1):
        c.fill(int(cx) - i, int(cy) - h + i, int(cx) + i + 1, int(cy) - h + i + 1, WHITE)
    c.fill(int(cx) - max(h // 2, 1) + 1, int(cy), int(cx) + max(h // 2, 1), int(cy + r * 0.7), WHITE)
    return c


def badge_error(c):
    """A red disc with a white bar in the lower right corner: the last run failed."""
    size = c.width
    r = size * 0.26
    cx, cy = size - r - 0.5, size - r - 0.5
    c.disc(cx, cy, r + 1, WHITE)
    c.disc(cx, cy, r, RED)
    w = max(int(r * 0.7), 1)
    t = max(size // 16, 1)
    c.fill(int(cx) - w, int(cy) - t + 1, int(cx) + w + 1, int(cy) + t, WHITE)
    return c


def tray_icon(door, badge=None):
    """The engine's notification-area icon at 16 and 32 pixels."""
    canvases = []
    for size in (16, 32):
        c = door(size)
        canvases.append(badge(c) if badge else c)
    return ico_bytes(canvases)


MAGENTA = (255, 0, 255, 255)
BLACK = (0, 0, 0, 255)
BROWN = (150, 110, 50, 255)
FOLDER_YELLOW = (236, 200, 90, 255)


def hand_cursor():
    """A pointing hand: the index finger up, its tip the hot spot at (6, 0)."""
    c = Canvas(32, 32)
    c.fill(5, 0, 9, 14, BLACK)            # index finger outline
    c.fill(6, 1, 8, 14, WHITE)
    c.fill(5, 9, 17, 22, BLACK)           # the other fingers and the palm
    c.fill(6, 10, 16, 21, WHITE)
    for x in (9, 12):
        c.fill(x, 10, x + 1, 14, BLACK)   # the folds between the fingers
    c.fill(1, 12, 5, 15, BLACK)           # the thumb
    c.fill(2, 13, 6, 14, WHITE)
    c.fill(7, 22, 16, 24, BLACK)          # the wrist
    return c


def logo():
    """The About box's logo, 150 x 70, on magenta (its transparent colour)."""
    c = Canvas(150, 70, MAGENTA)
    c.paste(vault(48), 6, 11)
    c.fill(62, 22, 144, 30, STEEL_DARK)   # the product name as two bars of type
    c.fill(62, 36, 120, 42, STEEL)
    c.fill(62, 48, 100, 52, GOLD)
    return c


def menu_glyph(index):
    """The 16 x 16 command images of the menus: 28 cells, each a small picture of its own."""
    c = Canvas(16, 16)
    simple = {0: glyph_backup, 7: glyph_refresh, 9: glyph_stop, 8: glyph_properties}
    if index in simple:
        return simple[index](16)
    if index in (1, 3, 4):                # backup or restore of the selection: an arrow on a page
        c.fill(3, 1, 13, 15, WHITE)
        c.frame(3, 1, 13, 15, STEEL_DARK)
        c.fill(6, 5, 10, 11, GREEN if index == 1 else BLUE)
    elif index == 2:                      # restore: a blue arrow down
        c.fill(6, 1, 10, 9, BLUE)
        for i in range(6):
            c.fill(2 + i, 8 + i, 14 - i, 9 + i, BLUE)
    elif index in (6, 21):                # delete, remove: a red cross
        for i in range(12):
            c.fill(2 + i, 2 + i, 4 + i, 3 + i, RED)
            c.fill(12 - i, 2 + i, 14 - i, 3 + i, RED)
    elif index in (10, 5, 20, 22):        # folder, open; up one level; a folder on a server
        c.fill(1, 4, 7, 6, BROWN)
        c.fill(1, 5, 15, 14, FOLDER_YELLOW)
        c.frame(1, 5, 15, 14, BROWN)
        if index == 20:                   # a green arrow pointing up out of the folder
            c.fill(7, 4, 10, 13, GREEN)
            for i in range(4):
                c.fill(5 + i, 4 - i, 12 - i, 5 - i, GREEN)
        elif index == 22:                 # a globe on its lower right corner
            c.disc(11.5, 11.5, 4.5, BLUE)
            c.fill(7, 11, 16, 12, WHITE)
            c.fill(11, 7, 12, 16, WHITE)
    elif index == 23:                     # add: a green plus
        c.fill(5, 1, 11, 15, GREEN_DARK)
        c.fill(1, 5, 15, 11, GREEN_DARK)
        c.fill(6, 2, 10, 14, GREEN)
        c.fill(2, 6, 14, 10, GREEN)
    elif index in (11, 15, 16, 17, 18):   # profile, files, copy, paste, cut: pages
        c.fill(3, 1, 12, 15, WHITE)
        c.frame(3, 1, 12, 15, STEEL_DARK)
        c.fill(5, 4, 10, 5, STEEL)
        c.fill(5, 7, 10, 8, STEEL)
        if index == 11:
            c.disc(11, 11, 4, GOLD)
    elif index in (12, 13):               # the web and the help: a globe, a question mark
        c.disc(8, 8, 7, BLUE)
        c.fill(7, 3, 9, 10, WHITE if index == 13 else GREEN)
        c.fill(7, 11, 9, 13, WHITE)
    else:                                 # registry, mail and program settings: a coloured tile
        colours = [STEEL, GREEN, RED, BLUE, GOLD, BROWN]
        c.fill(2, 2, 14, 14, colours[index % len(colours)])
        c.frame(2, 2, 14, 14, STEEL_DARK)
    return c


def menu_strip(disabled, background=(0, 0, 0, 0)):
    c = Canvas(16 * 28, 16, background)
    for i in range(28):
        c.paste(menu_glyph(i), 16 * i, 0)
    return grey(c) if disabled else c


# ---- File formats ---------------------------------------------------------------------------------

def ico_bytes(canvases):
    header = struct.pack("<HHH", 0, 1, len(canvases))
    entries, images = b"", b""
    offset = 6 + 16 * len(canvases)
    for c in canvases:
        mask_stride = ((c.width + 31) // 32) * 4
        mask = b"".join(
            bytes(sum((0x80 >> (x % 8)) for x in range(byte * 8, min(byte * 8 + 8, c.width)) if row[x][3] == 0)
                  for byte in range(mask_stride))
            for row in reversed(c.pixels))
        info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        image = info + c.bgra_rows_bottom_up() + mask
        entries += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(image), offset)
        images += image
        offset += len(image)
    return header + entries + images


def cur_bytes(c, hot_x, hot_y):
    """One 32-bit cursor image: the icon format with type 2 and the hot spot in the entry."""
    data = ico_bytes([c])
    header = struct.pack("<HHH", 0, 2, 1)
    entry = bytearray(data[6:22])
    struct.pack_into("<HH", entry, 4, hot_x, hot_y)
    return header + bytes(entry) + data[22:]


def bmp_bytes(c, bits):
    palette = b""
    if bits == 8:
        colours = sorted({(r, g, b) for row in c.pixels for (r, g, b, a) in row})
        if len(colours) > 256:
            raise ValueError("more than 256 colours for an 8-bit picture")
        index = {colour: i for i, colour in enumerate(colours)}
        palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)
        stride = (c.width + 3) & ~3
        pixels = b"".join(
            bytes(index[(r, g, b)] for (r, g, b, a) in row).ljust(stride, b"\0") for row in reversed(c.pixels))
    elif bits == 32:
        pixels = c.bgra_rows_bottom_up()
        stride = c.width * 4
    else:
        stride = (c.width * 3 + 3) & ~3
        pixels = b"".join(
            bytes(v for (r, g, b, a) in row for v in (b, g, r)).ljust(stride, b"\0") for row in reversed(c.pixels))
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height, 1, bits, 0, len(pixels), 2835, 2835, len(palette) // 4, 0)
    info += palette
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


NAVY = (0, 0, 128, 255)


def chevrons(pointing_down):
    """A double chevron in a 16 x 16 cell: the expand (down) or collapse (up) glyph of a panel, in
    navy, one of the 16 colours of the list that holds it."""
    c = Canvas(16, 16)
    for top in (4, 8):
        for i in range(4):
            y = top + i if pointing_down else top + 3 - i
            c.fill(4 + i, y, 6 + i, y + 1, NAVY)
            c.fill(10 - i, y, 12 - i, y + 1, NAVY)
    return c


def check_box(checked, pressed):
    """A 13 x 13 check box in a 16 x 16 cell, its face grey while pressed."""
    c = Canvas(16, 16)
    c.fill(1, 2, 14, 15, (224, 224, 224, 255) if pressed else WHITE)
    c.frame(1, 2, 14, 15, STEEL_DARK)
    if checked:
        for i in range(3):
            c.fill(4 + i, 7 + i, 5 + i, 10 + i, STEEL_DARK)
        for i in range(4):
            c.fill(7 + i, 8 - i * 1, 8 + i, 11 - i * 1, STEEL_DARK)
    return c


def sort_arrows():
    """The header's sort arrows in 5 x 3 cells on magenta: a grey triangle pointing up, one
    pointing down, and an empty cell."""
    c = Canvas(15, 3, MAGENTA)
    for row in range(3):
        c.fill(2 - row, row, 3 + row, row + 1, GREY_ARROW)
        c.fill(5 + row, row, 10 - row, row + 1, GREY_ARROW)
    return c


def alpha_probe():
    """Four 4 x 4 blocks for the tests of alpha composing: white at alpha 128, black at alpha 128,
    red at alpha 0 and blue at alpha 255; below them a 16 x 4 band of opaque green (row order)."""
    c = Canvas(16, 8, (0, 160, 0, 255))
    c.fill(0, 0, 4, 4, (255, 255, 255, 128))
    c.fill(4, 0, 8, 4, (0, 0, 0, 128))
    c.fill(8, 0, 12, 4, (255, 0, 0, 0))
    c.fill(12, 0, 16, 4, (0, 0, 255, 255))
    return c


def wizard_side(secure):
    """The wizard pages' side picture, 160 x 300: a steel band darkening downwards with the vault
    near the top; a secured destination adds a gold padlock below it."""
    c = Canvas(160, 300)
    for y in range(300):
        t = y / 299.0
        colour = tuple(int(a + (b - a) * t) for a, b in zip(STEEL_LIGHT[:3], STEEL_DARK[:3])) + (255,)
        c.fill(0, y, 160, y + 1, colour)
    c.paste(vault(48), 56, 40)
    if secure:
        c.ring(80, 150, 14, 9, GOLD)
        c.fill(62, 150, 98, 180, GOLD)
        c.fill(78, 158, 82, 172, STEEL_DARK)
    return c


def source_state(ticked, face):
    """A 13 x 13 box in a 14 x 14 cell on magenta: white or grey, ticked or empty."""
    c = Canvas(14, 14, MAGENTA)
    c.fill(0, 0, 13, 13, face)
    c.frame(0, 0, 13, 13, STEEL_DARK)
    if ticked:
        for i in range(3):
            c.fill(3 + i, 5 + i, 4 + i, 8 + i, STEEL_DARK)
        for i in range(4):
            c.fill(6 + i, 6 - i, 7 + i, 9 - i, STEEL_DARK)
    return c


def source_states():
    """The source tree's state icons: none, included (ticked white), excluded (empty white),
    partly included (ticked grey), and an empty grey box."""
    c = Canvas(70, 14, MAGENTA)
    for i, (ticked, face) in enumerate([(True, WHITE), (False, WHITE), (True, SOURCE_GREY), (False, SOURCE_GREY)]):
        c.paste(source_state(ticked, face), 14 * (i + 1), 0)
    return c


SOURCE_GREY = (192, 192, 192, 255)

def group_general():
    """The How page's "General" group: a gear, a steel ring with teeth around a light hub."""
    c = Canvas(16, 16)
    for x, y in [(7, 0), (7, 13), (0, 7), (13, 7), (2, 2), (11, 2), (2, 11), (11, 11)]:
        c.fill(x, y, x + 3, y + 3, STEEL_DARK)
    c.ring(8, 8, 6, 3, STEEL)
    c.disc(8, 8, 2, STEEL_LIGHT)
    return c


def group_compression():
    """The "Compression" group: a parcel pressed between two arrows."""
    c = Canvas(16, 16)
    c.fill(3, 5, 13, 11, GOLD)
    c.frame(3, 5, 13, 11, STEEL_DARK)
    for i in range(3):
        c.fill(6 + i, 1 + i, 10 - i, 2 + i, BLUE)
        c.fill(6 + i, 14 - i, 10 - i, 15 - i, BLUE)
    return c


def group_encryption():
    """The "Encryption" group: a gold padlock."""
    c = Canvas(16, 16)
    c.ring(8, 6, 5, 3, STEEL_DARK)
    c.fill(2, 7, 14, 16, GOLD)
    c.frame(2, 7, 14, 16, STEEL_DARK)
    c.fill(7, 10, 9, 14, STEEL_DARK)
    return c


def group_time_stamp():
    """The "Time Stamp Backup" group: a clock at ten past two."""
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, STEEL_DARK)
    c.disc(8, 8, 6.5, WHITE)
    c.fill(7, 3, 9, 9, STEEL_DARK)
    c.fill(8, 7, 12, 9, RED)
    return c


# The mask colour of the panel glyphs and the check boxes.
MAGENTA = (255, 0, 255, 255)
GREY_ARROW = (128, 128, 128, 255)

# The toolbar's mask colour (the system's button face), replaced by the toolbar at run time.
MASK = (192, 192, 192, 255)
TOOLBAR = [glyph_backup, glyph_refresh, glyph_stop, glyph_properties]

DRAWINGS = {
    "vaultkeep.ico": lambda: ico_bytes([vault(16), vault(32), vault(48)]),
    "toolbar16.bmp": lambda: bmp_bytes(strip(TOOLBAR, 16, MASK), 24),
    "toolbar32.bmp": lambda: bmp_bytes(strip(TOOLBAR, 32, MASK), 24),
    "toolbar32_disabled.bmp": lambda: bmp_bytes(grey(strip(TOOLBAR, 32, MASK)), 24),
    # The same pictures with alpha on a transparent background, for the lists that blend them.
    # Each cell's top-left pixel is half-transparent white, which shows what a list blended it on.
    "toolbar16_alpha.bmp": lambda: bmp_bytes(half_white_corners(strip(TOOLBAR, 16, (0, 0, 0, 0)), 16), 32),
    "toolbar16_alpha_disabled.bmp": lambda: bmp_bytes(
        half_white_corners(grey(strip(TOOLBAR, 16, (0, 0, 0, 0))), 16), 32),
    # The main toolbar's pictures, 32 x 32 with alpha, normal and disabled.
    "toolbar32_alpha.bmp": lambda: bmp_bytes(strip(TOOLBAR, 32, (0, 0, 0, 0)), 32),
    "toolbar32_alpha_disabled.bmp": lambda: bmp_bytes(grey(strip(TOOLBAR, 32, (0, 0, 0, 0))), 32),
    # The engine's tray icons: idle, busy and error, in the XP look and in the older look.
    "tray_idle.ico": lambda: tray_icon(vault),
    "tray_busy.ico": lambda: tray_icon(vault, badge_busy),
    "tray_error.ico": lambda: tray_icon(vault, badge_error),
    "tray_idle_classic.ico": lambda: tray_icon(vault_classic),
    "tray_busy_classic.ico": lambda: tray_icon(vault_classic, badge_busy),
    "tray_error_classic.ico": lambda: tray_icon(vault_classic, badge_error),
    # Beside the Explorer menu item "Add to Backup Set": the vault on the menu's white.
    "shellmenu16.bmp": lambda: bmp_bytes(strip([vault], 16, WHITE), 24),
    # The user's program: the links' hand cursor, the About box's logo and the menus' images.
    "hand.cur": lambda: cur_bytes(hand_cursor(), 6, 0),
    "about_logo.bmp": lambda: bmp_bytes(logo(), 24),
    "task_logo.bmp": lambda: bmp_bytes(strip([vault], 48, WHITE), 24),
    "menu_images.bmp": lambda: bmp_bytes(menu_strip(False), 32),
    "menu_images_disabled.bmp": lambda: bmp_bytes(menu_strip(True), 32),
    # The same 28 images for displays of 256 colours or fewer, magenta where nothing is drawn.
    "small_icons_8bit.bmp": lambda: bmp_bytes(menu_strip(False, MAGENTA), 8),
    # The classic panel painter's glyphs: expand, then collapse.
    "panelglyphs.bmp": lambda: bmp_bytes(strip([lambda s: chevrons(True), lambda s: chevrons(False)], 16, MAGENTA), 24),
    # Check boxes of the colour buttons: checked, unchecked, then the same pressed.
    "checkboxes.bmp": lambda: bmp_bytes(strip([lambda s: check_box(True, False), lambda s: check_box(False, False),
                                               lambda s: check_box(True, True), lambda s: check_box(False, True)],
                                              16, MAGENTA), 24),
    # The list header's sort arrows: up, down, none.
    "sortarrows.bmp": lambda: bmp_bytes(sort_arrows(), 24),
    # The side pictures of the wizard's pages: any destination, and a secured one.
    "wizard_side.bmp": lambda: bmp_bytes(wizard_side(False), 8),
    "wizard_side_secure.bmp": lambda: bmp_bytes(wizard_side(True), 8),
    # The icons beside the How page's group titles.
    "group_general.ico": lambda: ico_bytes([group_general()]),
    "group_compression.ico": lambda: ico_bytes([group_compression()]),
    "group_encryption.ico": lambda: ico_bytes([group_encryption()]),
    "group_time_stamp.ico": lambda: ico_bytes([group_time_stamp()]),
    # The source tree's state icons.
    "source_states.bmp": lambda: bmp_bytes(source_states(), 24),
    # A 32-bit bitmap with straight alpha, for the tests of the alpha image lists.
    "alphaprobe.bmp": lambda: bmp_bytes(alpha_probe(), 32),
}


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    for name in argv[2:]:
        if name not in DRAWINGS:
            sys.stderr.write("unknown drawing: %s\n" % name)
            return 2
        with open("%s/%s" % (folder, name), "wb") as out:
            out.write(DRAWINGS[name]())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
