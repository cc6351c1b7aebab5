#!/usr/bin/env python3
"""A real elevation map for the simplifier's benchmark, from a sample that Debian ships.

    elevation_sample.py SAMPLE.npz OUT

SAMPLE.npz is a NumPy archive holding an array `elevation` of 16-bit integers, at least 256 x
256 (python-matplotlib-data's jacksboro_fault_dem.npz: 344 x 403 samples, 3 arc-seconds apart).
OUT gets the 65536 alpha bytes of the map, row by row: the central 256 x 256 samples, as they
are (cut out, not resampled, so that no sample is smoothed), mapped linearly from their lowest
to their highest value onto 1..255. Reads the archive with the standard library alone.
"""
import ast
import struct
import sys
import zipfile

SIZE = 256


def read_elevation(path):
    """The array `elevation` of the archive: (rows, columns, values row by row)."""
    data = zipfile.ZipFile(path).read("elevation.npy")
    if data[:6] != b"\x93NUMPY":
        sys.exit(f"{path}: elevation.npy is no NumPy array")
    if data[6] == 1:
        header_size, start = struct.unpack("<H", data[8:10])[0], 10
    else:
        header_size, start = struct.unpack("<I", data[8:12])[0], 12
    header = ast.literal_eval(data[start:start + header_size].decode("latin-1"))
    if header["descr"] != "<i2" or header["fortran_order"] or len(header["shape"]) != 2:
        sys.exit(f"{path}: elevation.npy is not a 2-D array of little-endian 16-bit integers")
    rows, columns = header["shape"]
    body = data[start + header_size:]
    return rows, columns, struct.unpack(f"<{rows * columns}h", body[:2 * rows * columns])


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: elevation_sample.py SAMPLE.npz OUT")
    rows, columns, values = read_elevation(sys.argv[1])
    if rows < SIZE or columns < SIZE:
        sys.exit(f"{sys.argv[1]}: {rows} x {columns} samples, fewer than {SIZE} x {SIZE}")
    top, left = (rows - SIZE) // 2, (columns - SIZE) // 2
    cut = [values[(top + n) * columns + left + j] for n in range(SIZE) for j in range(SIZE)]
    low, high = min(cut), max(cut)
    with open(sys.argv[2], "wb") as out:
        out.write(bytes(1 + round((v - low) * 254 / (high - low)) for v in cut))
    print(f"elevation map: {SIZE} x {SIZE} samples cut from {rows} x {columns}, "
          f"{low} to {high} m onto alpha 1 to 255 ({(high - low) / 254:.2f} m per unit)")


main()
