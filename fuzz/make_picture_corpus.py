#!/usr/bin/env python3
"""Writes the seeds of the picture fuzzer: small PNG files of each kind with transparency, one
without, icons and a cursor that hold bitmaps and PNG images, and a few damaged ones.
    python3 fuzz/make_picture_corpus.py fuzz/picture_corpus"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, depth, colour_type, rows, extra=b""):
    """rows: the picture's rows as stored, top row first, without filter bytes."""
    row_size = len(rows) // height
    raw = b"".join(b"\0" + rows[y * row_size:(y + 1) * row_size] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap(width, height, depth=32):
    """A bitmap of `depth` bits: info header, pixels (bottom row first), an empty mask."""
    pixels = bytes((p * 7 + k * 50) % 256 if k < 3 else (0 if p % 5 == 4 else 1 + p * 3 % 255)
                   for p in range(width * height) for k in range(4))
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, depth, 0, 0, 0, 0, 0, 0)
    mask = bytes(((width + 31) // 32) * 4 * height)
    return header + (pixels if depth == 32 else pixels[:width * height * depth // 8]) + mask


def icon(kind, images):
    """images: (width, height, word4, word6, data) each."""
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for width, height, word4, word6, data in images:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, word4, word6,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(image[4] for image in images)


def rgba(width, height):
    return bytes((x * 40 + k * 70 + y * 20) % 256 if k < 3 else (x + y * 3) % 7 * 40
                 for y in range(height) for x in range(width) for k in range(4))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    small = png(5, 4, 8, 6, rgba(5, 4))
    seeds = {
        "png_rgba_5x4": small,
        "png_grey_alpha": png(3, 2, 8, 4, bytes([10, 200, 20, 0, 30, 100, 40, 1, 50, 2, 60, 3])),
        "png_rgb_trns": png(2, 2, 8, 2, bytes(range(12)), chunk(b"tRNS", bytes([0, 3, 0, 4, 0, 5]))),
        "png_palette_trns": png(3, 1, 8, 3, bytes([0, 1, 2]),
                                chunk(b"PLTE", bytes(range(9))) + chunk(b"tRNS", bytes([100, 0]))),
        "png_rgba16": png(2, 1, 16, 6, bytes(range(16))),
        "png_rgb_no_alpha": png(2, 1, 8, 2, bytes(range(6))),
        "png_cut": small[:len(small) - 20],
        "icon_bitmap_and_png": icon(1, [(4, 3, 1, 32, bitmap(4, 3)), (5, 4, 1, 32, small),
                                        (2, 2, 1, 24, bitmap(2, 2, 24))]),
        "cursor_hotspot": icon(2, [(6, 4, 5, 1, bitmap(6, 4))]),
        "icon_cut_in_pixels": icon(1, [(4, 3, 1, 32, bitmap(4, 3))])[:70],
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


main()
