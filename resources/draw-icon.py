#!/usr/bin/env python3
"""Draws the program's icon, four overlapping blue high-rises with lit and dark windows, and writes
it as quorvane.ico (32 x 32, 16 colours with a transparency mask) and quorvane.png.

Edit the buildings below and run this script again; it needs nothing but Python's standard library.
"""
import os
import struct
import zlib

SIZE = 32
# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, SILVER, GREY, YELLOW, BLUE = 0, 4, 7, 8, 11, 12
TRANSPARENT = None

# Back to front: (left, top, width, wall colour). Every building stands on the bottom row.
BUILDINGS = [
    (2, 6, 10, NAVY),
    (16, 2, 11, NAVY),
    (9, 10, 11, BLUE),
    (21, 13, 10, BLUE),
]


def draw():
    pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    for number, (left, top, width, wall) in enumerate(BUILDINGS):
        right = left + width - 1
        for y in range(top, SIZE):
            for x in range(left, right + 1):
                edge = x in (left, right) or y == top
                pixels[y][x] = BLACK if edge else wall
        # Rows of windows, two pixels wide, lit or dark in a pattern that differs per building.
        for row, y in enumerate(range(top + 2, SIZE - 2, 3)):
            for column, x in enumerate(range(left + 2, right - 1, 3)):
                lit = (row * 3 + column + number) % 4 != 0
                for dx in (0, 1):
                    pixels[y][x + dx] = YELLOW if lit else (SILVER if (row + column) % 2 else GREY)
    return pixels


def ico(pixels):
    rows = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        colours = [p if p is not None else 0 for p in pixels[y]]
        rows.append(bytes((colours[x] << 4) | colours[x + 1] for x in range(0, SIZE, 2)))
    mask = []
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (pixels[y][x] is None)
        mask.append(struct.pack(">I", bits))
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = b"".join(rows) + b"".join(mask)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(image), 0, 0, 16, 0)
    body = header + palette + image
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(body), 6 + 16)
    return directory + body


def png(pixels):
    raw = b"".join(
        b"\0" + b"".join(bytes(PALETTE[p]) + b"\xff" if p is not None else b"\0\0\0\0" for p in row)
        for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = draw()
    with open(os.path.join(here, "quorvane.ico"), "wb") as f:
        f.write(ico(pixels))
    with open(os.path.join(here, "quorvane.png"), "wb") as f:
        f.write(png(pixels))
