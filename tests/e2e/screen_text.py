#!/usr/bin/env python3
"""Reads the text screen back from screenshots of the window drawn with the built-in font.

Usage: screen_text.py GLYPHS OUT --window ID
       screen_text.py GLYPHS OUT IMAGE...

GLYPHS is the glyph table made at build time (a C include of 256 rows of 16 bytes). With
--window the X window ID (on $DISPLAY) is shot until a shot differs from the first, at most
about half a second: the cursor blinks, so it is on in one of the two and off in the other.
Otherwise each IMAGE is a screenshot of the whole window taken moments apart. Cells are 8x16
pixels. Writes three files:
  OUT.txt  one line per screen row: each cell's character, matched against the glyph table
           (a blank for an empty cell, "~" for a glyph outside printable ASCII, "@" for a cell
           that matches no glyph in any shot)
  OUT.col  one line per screen row: each cell's foreground colour as a hex digit of the
           16-colour palette ("." for a cell without lit pixels, "?" for a colour outside it)
  OUT.cur  "ROW COLUMN" of the text cursor when a shot shows it, else empty
"""
import ctypes
import ctypes.util
import re
import subprocess
import sys
import time

CELL_W, CELL_H = 8, 16
# The cursor is an underline over the cell's last two pixel rows, in the cell's colour.
CURSOR_ROWS = 2
PALETTE = ["000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
           "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF"]
COLOUR_DIGIT = {bytes.fromhex(c): "%x" % i for i, c in enumerate(PALETTE)}
BLACK = b"\0\0\0"
UNKNOWN_GLYPH, OTHER_GLYPH = "@", "~"


def read_glyphs(path):
    rows = []
    with open(path) as table:
        for line in table:
            if line.lstrip().startswith("{0x"):
                rows.append(tuple(int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", line)))
    if len(rows) != 256 or any(len(r) != CELL_H for r in rows):
        sys.exit("screen_text: %s is not a table of 256 glyphs of 16 rows" % path)
    return rows


def glyph_lookup(glyphs):
    """Bit pattern -> character, printable ASCII preferred where shapes coincide (the blanks).
    Above the cursor only the rows it leaves free count; shapes that differ only under it (g
    and q) are left out there, to be read from a shot without the cursor."""
    exact, above_cursor, ambiguous = {}, {}, set()
    order = list(range(32, 127)) + [c for c in range(256) if not 32 <= c < 127]
    for code in order:
        char = chr(code) if 32 <= code < 127 else OTHER_GLYPH
        exact.setdefault(glyphs[code], char)
        top = glyphs[code][:CELL_H - CURSOR_ROWS]
        if above_cursor.setdefault(top, char) != char:
            ambiguous.add(top)
    for top in ambiguous:
        del above_cursor[top]
    return exact, above_cursor


def read_image(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not fields:
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not fields:
        sys.exit("screen_text: cannot read %s" % path)
    return int(fields.group(1)), int(fields.group(2)), data[fields.end():]


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


class Window:
    """Shots of one X window through Xlib, without a program started per shot."""
    Z_PIXMAP, LSB_FIRST = 2, 0

    def __init__(self, window_id):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_void_p] * 7
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                       ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("screen_text: cannot open the display")
        self.window = int(window_id, 0)
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not self.x11.XGetGeometry(self.display, self.window, ctypes.byref(root),
                                     ctypes.byref(x), ctypes.byref(y), ctypes.byref(width),
                                     ctypes.byref(height), ctypes.byref(border),
                                     ctypes.byref(depth)):
            sys.exit("screen_text: no window %s" % window_id)
        self.width, self.height = width.value, height.value

    def shot(self):
        """(width, height, RGB bytes) of the window now."""
        image = self.x11.XGetImage(self.display, self.window, 0, 0, self.width, self.height,
                                   ctypes.c_ulong(-1).value, self.Z_PIXMAP)
        if not image:
            sys.exit("screen_text: cannot shoot window %#x" % self.window)
        i = image.contents
        if (i.bits_per_pixel, i.byte_order, i.red_mask, i.blue_mask) != \
                (32, self.LSB_FIRST, 0xFF0000, 0xFF):
            sys.exit("screen_text: pixels of %d bits in an unexpected layout" % i.bits_per_pixel)
        width, height, line = i.width, i.height, i.bytes_per_line
        raw = ctypes.string_at(i.data, line * height)
        self.x11.XFree(i.data)
        self.x11.XFree(image)
        if line != 4 * width:
            raw = b"".join(raw[r * line:r * line + 4 * width] for r in range(height))
        rgb = bytearray(3 * width * height)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return width, height, bytes(rgb)


def shoot_until_changed(window_id, attempts=8, pause=0.06):
    window = Window(window_id)
    first = window.shot()
    for _ in range(attempts):
        time.sleep(pause)
        later = window.shot()
        if later[2] != first[2]:
            return [first, later]
    return [first]


class Shot:
    """One screenshot, its cells decoded on demand."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels
        self.columns, self.rows = self.width // CELL_W, self.height // CELL_H
        self.lines = {}  # a cell's pixel row -> (bits, colour); glyph rows repeat a lot

    def cell(self, row, column):
        """(bits, colour) of the cell in 0-based row and column."""
        stride = self.width * 3
        bits, colour = [], None
        for y in range(CELL_H):
            start = (row * CELL_H + y) * stride + column * CELL_W * 3
            line = self.pixels[start:start + CELL_W * 3]
            known = self.lines.get(line)
            if known is None:
                value, lit = 0, None
                for x in range(CELL_W):
                    pixel = line[3 * x:3 * x + 3]
                    if pixel != BLACK:
                        value |= 0x80 >> x
                        lit = lit or pixel
                known = self.lines[line] = (value, lit)
            bits.append(known[0])
            colour = colour or known[1]
        return tuple(bits), colour

    def band(self, row):
        """The pixels of a whole row of cells."""
        stride = self.width * 3
        return self.pixels[row * CELL_H * stride:(row + 1) * CELL_H * stride]

    def same_cell(self, other, row, column):
        stride = self.width * 3
        for y in range(CELL_H):
            start = (row * CELL_H + y) * stride + column * CELL_W * 3
            if self.pixels[start:start + CELL_W * 3] != other.pixels[start:start + CELL_W * 3]:
                return False
        return True


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    exact, above_cursor = glyph_lookup(read_glyphs(sys.argv[1]))
    if sys.argv[3] == "--window" and len(sys.argv) == 5:
        shots = [Shot(*shot) for shot in shoot_until_changed(sys.argv[4])]
    else:
        shots = [Shot(*read_image(path)) for path in sys.argv[3:]]
    rows, columns = shots[0].rows, shots[0].columns
    if any((s.rows, s.columns) != (rows, columns) for s in shots):
        sys.exit("screen_text: the shots differ in size")
    # Cells that differ between the shots: the cursor's, and whatever changed meanwhile.
    others = {}
    for shot in shots[1:]:
        for row in range(rows):
            if shot.band(row) == shots[0].band(row):
                continue
            for column in range(columns):
                if not shot.same_cell(shots[0], row, column):
                    others.setdefault((row, column), []).append(shot.cell(row, column))
    cursor = ""
    text_lines, colour_lines = [], []
    changed_rows = {row for row, _ in others}
    for row in range(rows):
        if row not in changed_rows and not shots[0].band(row).strip(b"\0"):
            text_lines.append(" " * columns)
            colour_lines.append("." * columns)
            continue
        text, colours = [], []
        for column in range(columns):
            cells = [shots[0].cell(row, column)] + others.get((row, column), [])
            char, colour = None, cells[0][1]
            for bits, lit in cells:  # a shot where the cursor is off
                if bits in exact:
                    char, colour = exact[bits], lit
                    break
            for bits, lit in cells:
                if bits not in exact and all(b == 0xFF for b in bits[CELL_H - CURSOR_ROWS:]):
                    cursor = "%d %d" % (row + 1, column + 1)
                    if char is None:
                        char, colour = above_cursor.get(bits[:CELL_H - CURSOR_ROWS]), lit
            text.append(char if char is not None else UNKNOWN_GLYPH)
            colours.append("." if colour is None else COLOUR_DIGIT.get(colour, "?"))
        text_lines.append("".join(text))
        colour_lines.append("".join(colours))
    out = sys.argv[2]
    with open(out + ".txt", "w") as f:
        f.write("\n".join(text_lines) + "\n")
    with open(out + ".col", "w") as f:
        f.write("\n".join(colour_lines) + "\n")
    with open(out + ".cur", "w") as f:
        f.write(cursor + ("\n" if cursor else ""))


main()
