#!/usr/bin/env python3
"""Writes the pictures of the picture benchmark: height maps as 8-bit RGBA PNG files, the height
in the alpha byte (1 to 255, so no hole), and beside each the same heights as a .heights file
for delatin (bench/delatin_bench.mjs): two little-endian 32-bit words, columns and rows, then
one alpha byte per sample, top row first.
    python3 bench/height_pictures.py FOLDER KIND SIDE...      (KIND: smooth or rough)
smooth: a few long waves; rough: those waves with ridges and gullies a few pixels to a few
dozen apart, and a grain of noise (a fixed seed)."""
import os
import struct
import sys
import zlib

import numpy


def alphas(kind, side):
    """The alpha bytes, one row of `side` per picture row, as a side x side array."""
    u = numpy.arange(side, dtype=numpy.float64)[None, :] / side
    v = numpy.arange(side, dtype=numpy.float64)[:, None] / side
    h = 128 + 60 * numpy.sin(6.1 * u + 1.3 * v) + 40 * numpy.cos(4.7 * v - 2.0 * u) \
        + 20 * numpy.sin(13.0 * u * v)
    if kind == "rough":
        # Ridges and gullies a few pixels to a few dozen apart, at any size, and a grain of
        # noise: a terrain that keeps a good part of its samples at an error of 1.
        x = u * side / 64
        y = v * side / 64
        h = h + 10 * numpy.sin(7.3 * x + 2.1 * numpy.sin(3.1 * y)) * numpy.cos(5.9 * y) \
            + 4 * numpy.sin(23.0 * x - 17.0 * y) \
            + numpy.random.default_rng(side).uniform(-0.6, 0.6, (side, side))
    return numpy.clip(h, 1, 255).astype(numpy.uint8)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write(folder, kind, side):
    heights = alphas(kind, side)
    pixels = numpy.empty((side, side * 4 + 1), dtype=numpy.uint8)
    pixels[:, 0] = 0  # filter type None
    pixels[:, 1::4] = heights
    pixels[:, 2::4] = 255 - heights
    pixels[:, 3::4] = (numpy.arange(side) * 255 // side).astype(numpy.uint8)[None, :]
    pixels[:, 4::4] = heights
    name = os.path.join(folder, f"{kind}_{side}")
    with open(name + ".png", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(pixels.tobytes(), 6)))
        out.write(chunk(b"IEND", b""))
    with open(name + ".heights", "wb") as out:
        out.write(struct.pack("<II", side, side))
        out.write(heights.tobytes())


folder, kind = sys.argv[1], sys.argv[2]
for side in sys.argv[3:]:
    write(folder, kind, int(side))
