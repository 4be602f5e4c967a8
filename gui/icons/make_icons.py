#!/usr/bin/env python3
"""Draws the kestrune icon and writes 32x32.png, 128x128.png, 256x256.png and icon.ico.

The picture is an amber "K" on a dark rounded square, drawn from distance functions with
4x4 supersampling at each size. The ICO holds the 256 image as PNG and the 128 and 32
images as 32-bit bitmaps, in that order, which is the layout Windows expects for an
application icon group. Only the standard library is used, so the output is the same on
every machine: run it again after changing the design and commit the results.
"""
import math
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
SUPERSAMPLE = 4

BACKGROUND_TOP = (0x1F, 0x29, 0x37)
BACKGROUND_BOTTOM = (0x0E, 0x13, 0x1A)
MARK = (0xF2, 0xA5, 0x41)

SQUARE_INSET = 0.03
SQUARE_RADIUS = 0.2
STROKE_HALF_WIDTH = 0.065
# The letter: a stem and two arms, as segments in unit coordinates (y grows downwards).
LETTER_SEGMENTS = (
    ((0.34, 0.22), (0.34, 0.78)),
    ((0.36, 0.55), (0.70, 0.22)),
    ((0.47, 0.45), (0.72, 0.78)),
)


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_letter(x, y):
    return any(segment_distance(x, y, a, b) <= STROKE_HALF_WIDTH for a, b in LETTER_SEGMENTS)


def inside_square(x, y):
    half = 0.5 - SQUARE_INSET
    qx = abs(x - 0.5) - (half - SQUARE_RADIUS)
    qy = abs(y - 0.5) - (half - SQUARE_RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) <= SQUARE_RADIUS


def sample(x, y):
    """Premultiplied RGBA (floats 0..1) of one sample point."""
    if not inside_square(x, y):
        return (0.0, 0.0, 0.0, 0.0)
    if inside_letter(x, y):
        colour = MARK
    else:
        colour = tuple(top + (bottom - top) * y for top, bottom in zip(BACKGROUND_TOP, BACKGROUND_BOTTOM))
    return (colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0, 1.0)


def render(size):
    """Rows from the top, each pixel (r, g, b, a) in 0..255, straight alpha."""
    rows = []
    step = 1.0 / (size * SUPERSAMPLE)
    count = SUPERSAMPLE * SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                y = (py * SUPERSAMPLE + sy + 0.5) * step
                for sx in range(SUPERSAMPLE):
                    x = (px * SUPERSAMPLE + sx + 0.5) * step
                    r, g, b, a = sample(x, y)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            alpha = acc[3] / count
            if alpha == 0.0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(channel / acc[3] * 255) for channel in acc[:3]) + (round(alpha * 255),))
        rows.append(row)
    return rows


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bytes(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def bmp_bytes(rows):
    """An ICO bitmap entry: BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask."""
    height, width = len(rows), len(rows[0])
    mask_row_bytes = ((width + 31) // 32) * 4
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + bytes(mask)


def ico_bytes(entries):
    """entries: (size, image bytes) in directory order."""
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(directory) + 16 * len(entries)
    body = b""
    for size, image in entries:
        dimension = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(image), offset + len(body))
        body += image
    return directory + body


def main():
    images = {size: render(size) for size in (32, 128, 256)}
    pngs = {size: png_bytes(rows) for size, rows in images.items()}
    for size, data in pngs.items():
        (HERE / f"{size}x{size}.png").write_bytes(data)
    icon = ico_bytes([(256, pngs[256]), (128, bmp_bytes(images[128])), (32, bmp_bytes(images[32]))])
    (HERE / "icon.ico").write_bytes(icon)


if __name__ == "__main__":
    main()
